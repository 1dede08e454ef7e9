# The demo installed as without a log, and its log line by line as the drives show it.
. "$CASE/../check-log.sh"
diff -r "$DOS_PROGRAMS/demo" disks && cmp disks/disk1/ravix.com c/DEMO/ravix.com &&
  diff -r -x ravix.com "$SOURCE/tests/e2e/cases/demo/installed" c && check_log run.log &&
  [ "$(tail -n1 run.log)" = '{"event":"end","outcome":"complete","status":0}' ] &&
  [ "$(jq -r 'select(.event == "program_started") | .dos' run.log | tr '\n' ' ')" = "echo SETUP DEMOCFG " ] &&
  [ "$(jq -r 'select(.event == "proposal_written") | .dos' run.log | tr '\n' ' ')" = 'C:\DEMO\config.new C:\DEMO\autoexec.new ' ] &&
  [ "$(ls run.log.d)" = "$(printf '1\n2')" ]
