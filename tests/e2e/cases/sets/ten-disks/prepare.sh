# Ten disks named without the word "disk": GAME1.IMG to GAME10.IMG,
# labelled D1 to D10, put into the zip in a scrambled order. The set is in
# natural name order (GAME2 before GAME10), and the script copies a file
# from each disk in turn.
. "$CASE/../lib.sh"
need_tools zip
mkdir -p c/APP src folder || exit 1
printf 'DIR 0 APP\r\n' > src/INSTALL.TXT
for n in 1 2 3 4 5 6 7 8 9 10; do
  head -c $((n * 1000)) /dev/urandom > src/F$n.DAT
  printf 'COPY D%s F%s.DAT\r\n' $n $n >> src/INSTALL.TXT
done
for n in 1 2 3 4 5 6 7 8 9 10; do
  make_image folder/GAME$n.IMG 360 D$n
  put folder/GAME$n.IMG src/F$n.DAT F$n.DAT
done
put folder/GAME1.IMG src/INSTALL.TXT INSTALL.TXT
(cd folder && zip -q ../set.zip GAME10.IMG GAME3.IMG GAME1.IMG GAME7.IMG GAME2.IMG GAME9.IMG GAME4.IMG \
  GAME8.IMG GAME5.IMG GAME6.IMG) || exit 1
