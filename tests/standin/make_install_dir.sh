#!/usr/bin/env bash
# make_install_dir.sh DEST [JAVA]: lays out a configurator installation
# directory with the stand-in configurator, as konfigstart finds one:
#   DEST/System.jar                the stand-in (STANDIN_JAR, default: the gcc build's)
#   DEST/JRE_1.3.1_09/bin/java     a symbolic link to JAVA (default: the system's java)
# JAVA may name any file, also one that is no Java runtime at all.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 DEST [JAVA]" >&2
  exit 2
fi
dest=$1
here=$(cd "$(dirname "$0")" && pwd)
jar=${STANDIN_JAR:-$here/../../build/gcc/tests/standin/System.jar}
if [ ! -f "$jar" ]; then
  echo "$0: no stand-in archive at $jar (build the gcc build, or set STANDIN_JAR)" >&2
  exit 1
fi
if [ $# -eq 2 ]; then
  java=$2
else
  java=$(command -v java) || { echo "$0: no java on PATH" >&2; exit 1; }
  java=$(readlink -f "$java")
fi
case $java in /*) ;; *) java=$PWD/$java ;; esac
mkdir -p "$dest/JRE_1.3.1_09/bin"
cp "$jar" "$dest/System.jar"
ln -sfn "$java" "$dest/JRE_1.3.1_09/bin/java"
