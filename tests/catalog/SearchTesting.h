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
        std::lock_guard lock(corpus.mutex_);
        for (int source = 1; source <= SearchSourceCount; ++source)
            corpus.PutInPlace(source, tables[static_cast<size_t>(source - 1)]);
        corpus.built_ = true;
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
