#!/usr/bin/env bash
# The engine library exports its interface and nothing else.
set -euo pipefail
library="$1"
symbols=$(nm -D --defined-only -C "$library" | cut -d' ' -f3-)
echo "$symbols" | grep -q '^getEngineInterface(int)$' || { echo "getEngineInterface missing"; exit 1; }
echo "$symbols" | grep -q '^IEngine::VERSION$' || { echo "IEngine::VERSION missing"; exit 1; }
echo "$symbols" | grep -q '^Platform::rand_int()$' || { echo "Platform::rand_int missing"; exit 1; }
unexpected=$(echo "$symbols" | grep -v -E '^(getEngineInterface\(int\)|IEngine::|IEnginePlugin::|Platform::|(typeinfo|typeinfo name|vtable) for (IEngine|IEnginePlugin)$)' || true)
if [ -n "$unexpected" ]; then
  echo "unexpected exports:"
  echo "$unexpected"
  exit 1
fi
echo "exports: ok"
