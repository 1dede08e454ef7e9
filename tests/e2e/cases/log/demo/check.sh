# The demo installed as without a log, and its log line by line as the drives show it.
. "$CASE/../check-log.sh"
cmp disks/disk3/DEMOCFG.COM "$DOS_PROGRAMS/DEMOCFG.COM" && rm disks/disk3/DEMOCFG.COM &&
  diff -r "$SOURCE/examples/demo" disks && diff -r "$SOURCE/tests/e2e/cases/demo/installed" c && check_log run.log &&
  [ "$(tail -n1 run.log)" = '{"event":"end","outcome":"complete","status":0}' ] &&
  [ "$(jq -r 'select(.event == "program_started") | .dos' run.log | tr '\n' ' ')" = "echo SETUP DEMOCFG " ] &&
  [ "$(jq -r 'select(.event == "proposal_written") | .dos' run.log | tr '\n' ' ')" = 'C:\DEMO\config.new C:\DEMO\autoexec.new ' ] &&
  [ "$(ls run.log.d)" = "$(printf '1\n2')" ]
