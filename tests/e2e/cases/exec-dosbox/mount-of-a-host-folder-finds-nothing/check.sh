# Nothing of the host folders reached drive C:, and DOSBox left nothing.
. "$CASE/../common.sh"
for file in SECRET.TXT PASSWD; do
  [ ! -e "c/$file" ] || { echo "reached C: $file"; exit 1; }
done
check_clean
