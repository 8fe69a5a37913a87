# SPDX-License-Identifier: MIT
"""`cmake --install` puts the package into the prefix's lib/python3/dist-packages, Debian's
layout, where it imports on its own and computes as the build's module does."""
import os
import subprocess
import sys
import sysconfig

import chorvox
from conftest import ANIMAL_FILE


def test_installed_package_imports_from_the_prefix(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run([os.environ["CHORVOX_CMAKE"], "--install", os.environ["CHORVOX_BUILD_DIR"],
                    "--prefix", prefix, "--component", "python"], check=True, capture_output=True)
    site = prefix / "lib" / "python3" / "dist-packages"
    package = site / "chorvox"
    extension = "_chorvox" + sysconfig.get_config_var("EXT_SUFFIX")
    assert sorted(p.name for p in package.iterdir()) == ["__init__.py", "__init__.pyi",
                                                         extension, "py.typed"]
    script = ("import chorvox, sys; a = chorvox.read_animals(sys.argv[1]);"
              "print(chorvox.__file__); print(chorvox.range_defaults(a[0], a[3]))")
    run = subprocess.run([sys.executable, "-c", script, ANIMAL_FILE], capture_output=True,
                         text=True, check=False, cwd=tmp_path,
                         env={**os.environ, "PYTHONPATH": str(site)})
    assert run.returncode == 0, run.stderr
    where, defaults = run.stdout.splitlines()
    assert where == str(package / "__init__.py")
    animals = chorvox.read_animals(ANIMAL_FILE)
    assert defaults == str(chorvox.range_defaults(animals[0], animals[3]))
