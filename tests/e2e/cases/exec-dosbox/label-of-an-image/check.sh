# The program ran from the image, which is unchanged. The label it reads is
# DOSBox's business: DOSBox 0.74 reports none for a mounted
# image, whatever the image holds.
. "$CASE/../common.sh"
. "$CASE/../../images/lib.sh"
sums_unchanged || exit 1
case "$(cat c/LABEL.TXT)" in INSTALLD.ISK|"<none>") ;; *) exit 1 ;; esac
left=$(find . -type f ! -path ./c/LABEL.TXT ! -path ./disk.img ! -path ./.sums)
[ -z "$left" ] || { echo "left behind: $left"; exit 1; }
check_clean
