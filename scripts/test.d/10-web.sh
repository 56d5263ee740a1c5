#!/usr/bin/env bash
# The page: strict type check, the production build, and the page's own tests under node.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -d node_modules ] || npm ci --no-audit --no-fund
npm run --silent typecheck
npm run --silent build
node --test tests/web/
