# The driver of the row's monitor is in the install directory, whole, and
# the proposal loads that driver.
cd c/APP || exit 1
set -- *.com
[ $# = 1 ] && [ -f "$1" ] || exit 1
cmp "$1" "../../disk/$1" || exit 1
[ "$(ls | tr '\n' ' ')" = "autoexec.new config.new $1 " ] || exit 1
[ "$(ls ../.. | tr '\n' ' ')" = "c disk " ] || exit 1
printf '\r\nBUFFERS = 15\r\nFILES = 25\r\n' | cmp - config.new || exit 1
printf '\r\nC:\\APP\\%s\r\nset APP=C:\\APP\r\nPATH=\r\n' "$1" | cmp - autoexec.new
