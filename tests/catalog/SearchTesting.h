#pragma once

// Puts tables of a test's own into a search corpus, as if a build had just put them in place: for
// the query's rules and timings on names the test chooses, without the shell.

#include "catalog/Search.h"

#include "platform/Utils.h"

#include <array>
#include <mutex>
#include <string>
#include <utility>

namespace halvex {

struct TSearchCorpusTesting {
    using Tables = std::array<TShellItemTable, SearchSourceCount>;

    static void PutTables(TSearchCorpus& corpus, Tables tables)
    {
        for (int source = 1; source <= SearchSourceCount; ++source)
            corpus.PutInPlace(source, std::move(tables[static_cast<size_t>(source - 1)]));
        corpus.built_ = true;
    }

    // One source, as a first build puts it in place while it still walks the others.
    static void PutSource(TSearchCorpus& corpus, int source, TShellItemTable table)
    {
        corpus.PutInPlace(source, std::move(table));
    }
};

// An entry as a build stores it, without identifier lists.
inline void AddEntry(TShellItemTable& table, const std::wstring& name, int source)
{
    TShellItem item;
    item.Name = name;
    item.Key = LowerCase(name);
    item.Source = source;
    table.emplace(item.Key, item);
}

} // namespace halvex
