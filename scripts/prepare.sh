# Sourced by the scripts that configure a build folder of their own
# (scripts/build.sh, fuzz.sh, tsan.sh, ubsan.sh): installs what is
# missing and sets `launcher`, the options that have cmake compile through
# ccache where it is installed, and `generator`, which names Ninja for a
# folder not configured yet.
bash scripts/deps.sh
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# A new build folder is made for Ninja, which keeps the cores busier than
# make does (a target's files compile while the libraries it links are still
# building); a folder configured before keeps the generator it has.
generator() {
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then echo "-GNinja"; fi
}
