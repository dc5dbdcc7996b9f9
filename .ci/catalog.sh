#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI: the message catalogs are complete and the template is the sources':
# po/check_catalog.cmake, through the build's target check-catalog, which
# regenerates the template from the sources with xgettext and compares the
# messages both ways, and holds each language's catalog to the template
# (msgfmt --statistics: no untranslated and no fuzzy message). After a
# change of a message: `cmake --build build --target update-po`, translate,
# and commit po/.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

stage "catalogs: install"
need_packages cmake make g++ libcli11-dev gettext

stage "catalogs: complete, and the template the sources'"
cmake -S . -B build > /dev/null
cmake --build build --target check-catalog
