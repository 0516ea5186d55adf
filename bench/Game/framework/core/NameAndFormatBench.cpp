// Name hashing, and message-template filling beside a plain find-and-replace
// of the same template.
#include <benchmark/benchmark.h>

#include <string>

#include "framework/core/HashStringBase.h"
#include "framework/core/NameHash.h"
#include "framework/core/StringHelpers.h"

namespace {

// Times two ways of hashing a name, a comparison of two hashed names, and the filling of a message
// template by FormatArg beside a search-and-replace written out here. The two hashing runs share
// this table and pick an entry by the benchmark's argument, so each name is timed apart and
// labelled with its text. The filling runs take a fresh copy of the template in each iteration,
// because filling changes the text in place, so that copy is part of their time.
const char* const NAMES[] = {"ok", "cave_goblin", "gfx/ui/new_interface/inventory"};

void BM_NameHash(benchmark::State& state) {
    const char* name = NAMES[state.range(0)];
    for (auto _ : state) {
        // Hiding the pointer from the optimizer keeps the hash from being worked out once ahead of
        // the loop.
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(NameHash(name));
    }
    state.SetLabel(name);
}
// Both ends count, so 0, 1 and 2 cover NAMES; a longer table needs a higher end here and below.
BENCHMARK(BM_NameHash)->DenseRange(0, 2);

void BM_HashStringBaseConstruct(benchmark::State& state) {
    const char* name = NAMES[state.range(0)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(name);
        HashStringBase<32> hashed(name);
        benchmark::DoNotOptimize(hashed);
    }
    state.SetLabel(name);
}
BENCHMARK(BM_HashStringBaseConstruct)->DenseRange(0, 2);

void BM_HashStringBaseCompare(benchmark::State& state) {
    const HashStringBase<32> a("cave_goblin");
    const HashStringBase<32> b("Cave_Goblin");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a == b);
    }
}
BENCHMARK(BM_HashStringBaseCompare);

const std::wstring TEMPLATE = L"%1 found %2 pieces of %3 in %4 (%1, again)";

void BM_FormatArgWide(benchmark::State& state) {
    for (auto _ : state) {
        std::wstring text = TEMPLATE;
        FormatArg(text, L"Borin");
        FormatArg(text, L"12");
        FormatArg(text, L"iron ore");
        FormatArg(text, L"the deep cave");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_FormatArgWide);

void ReplaceEvery(std::wstring& text, const std::wstring& key, const std::wstring& with) {
    // The search goes on behind the inserted text, so a value that contains the key is not
    // replaced again. The key must not be empty, or the loop would not end.
    for (size_t at = text.find(key); at != std::wstring::npos; at = text.find(key, at + with.size()))
        text.replace(at, key.size(), with);
}

// The baseline: the caller knows which placeholder to fill.
void BM_PlainFindReplaceWide(benchmark::State& state) {
    for (auto _ : state) {
        std::wstring text = TEMPLATE;
        ReplaceEvery(text, L"%1", L"Borin");
        ReplaceEvery(text, L"%2", L"12");
        ReplaceEvery(text, L"%3", L"iron ore");
        ReplaceEvery(text, L"%4", L"the deep cave");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_PlainFindReplaceWide);

void BM_FormatArgNarrow(benchmark::State& state) {
    const std::string narrow = "%1 found %2 pieces of %3 in %4 (%1, again)";
    for (auto _ : state) {
        std::string text = narrow;
        FormatArg(text, "Borin");
        FormatArgInt(text, 12);
        FormatArg(text, "iron ore");
        FormatArg(text, "the deep cave");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_FormatArgNarrow);

}  // namespace
