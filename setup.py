"""Builds korvidaz._core with the project's own CMake build (the same core
library as the program) for the interpreter that runs this, and packages it
with python/korvidaz. KORVIDAZ_CMAKE_BUILD names a configured build folder
to build in instead of a fresh one under build-pip/."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
VERSION = re.search(r"project\(korvidaz VERSION ([0-9.]+)",
                    (ROOT / "CMakeLists.txt").read_text()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        folder = os.environ.get("KORVIDAZ_CMAKE_BUILD")
        build = Path(folder) if folder else Path(self.build_temp).resolve() / "cmake"
        if not (build / "CMakeCache.txt").exists():
            flags = ["-DCMAKE_BUILD_TYPE=Release", "-DKORVIDAZ_PYTHON=ON",
                     f"-DPYTHON_EXECUTABLE={sys.executable}"]
            try:
                import pybind11

                flags.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
            except ImportError:
                pass  # CMake looks for Debian's pybind11-dev itself
            subprocess.check_call(["cmake", "-S", str(ROOT), "-B", str(build), *flags])
        jobs = [] if "CMAKE_BUILD_PARALLEL_LEVEL" in os.environ else ["-j", str(os.cpu_count() or 1)]
        subprocess.check_call(["cmake", "--build", str(build), "--target", "korvidaz_python",
                               *jobs])
        built = next((build / "python" / "korvidaz").glob("_core*.so"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(built, target)


setup(
    version=VERSION,
    packages=["korvidaz"],
    package_dir={"korvidaz": "python/korvidaz"},
    package_data={"korvidaz": ["*.pyi", "py.typed"]},
    ext_modules=[Extension("korvidaz._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build-pip"}, "egg_info": {"egg_base": "build-pip"}},
)
