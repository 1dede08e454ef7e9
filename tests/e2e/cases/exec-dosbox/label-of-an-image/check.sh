# The program ran from the image, which is unchanged. The label it reads is
# DOSBox's business: DOSBox 0.74 reports none for a mounted
# image, whatever the image holds.
. "$CASE/../common.sh"
. "$CASE/../../images/lib.sh"
sums_unchanged || exit 1
case "$(cat c/LABEL.TXT)" in INSTALLD.ISK|"<none>") ;; *) exit 1 ;; esac
check_clean
