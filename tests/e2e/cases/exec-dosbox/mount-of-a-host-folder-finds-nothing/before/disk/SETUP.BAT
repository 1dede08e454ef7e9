written by prepare.sh
