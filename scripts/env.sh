# Common settings of the build scripts; sourced, not run.
QB_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$QB_ROOT"
export CCACHE_NOHASHDIR=1
QB_JOBS="${QB_JOBS:-$(nproc)}"
