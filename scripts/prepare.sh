# Sourced by the scripts that configure a build folder of their own
# (scripts/fuzz.sh, scripts/tsan.sh, scripts/ubsan.sh): installs what is
# missing and sets `launcher`, the options that have cmake compile through
# ccache where it is installed.
bash scripts/deps.sh
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
