#!/bin/sh
# The package as a user installs it into a virtual environment of Debian's
# Python (system site packages on, for Debian's numpy): pip builds it from the
# checkout offline, and it imports from outside the checkout at the program's
# version, with its stubs. Debian's own Python is install-test.sh's part.
#   package-test.sh <build-dir> <source-dir> <korvidaz-binary>
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
binary=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 -m venv --system-site-packages "$work/venv"
# The build folder at hand stands in for a fresh one: the same compile.
KORVIDAZ_CMAKE_BUILD=$build "$work/venv/bin/pip" install --quiet --no-build-isolation \
  --no-index --no-cache-dir "$source"
version=$("$binary" --version | sed -n 's/^korvidaz \([0-9.]*\).*/\1/p')
cd "$work"
PYTHONDONTWRITEBYTECODE=1 "$work/venv/bin/python" - "$work" "$version" <<'PY'
import importlib.metadata, os, sys
import korvidaz
work, version = sys.argv[1:]
assert korvidaz.__file__.startswith(work), korvidaz.__file__
assert korvidaz.__version__ == version == importlib.metadata.version("korvidaz"), (
    korvidaz.__version__, version)
folder = os.path.dirname(korvidaz.__file__)
assert os.path.exists(os.path.join(folder, "py.typed"))
assert os.path.exists(os.path.join(folder, "__init__.pyi"))
sim = korvidaz.Simulation(running=True, auto_mode=True)
sim.step(1000)
assert sim.steps == 1000
PY
echo "venv: korvidaz $version imports"
