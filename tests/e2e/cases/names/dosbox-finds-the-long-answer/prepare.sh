command -v dosbox >/dev/null || exit 77
