#!/usr/bin/env bash
# Rewrites the stored golden outputs from the current code. Run it only after a deliberate change
# of behaviour, and review the difference (git diff tests/golden/expected) before committing it.
# Usage: tests/golden/update.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
cmake --build "$build" --target zensim test_golden
ZEN_GOLDEN_UPDATE=1 "$build/tests/test_golden" --gtest_filter='*OutputsEqualTheStoredOnes*'
git status --short tests/golden/expected
