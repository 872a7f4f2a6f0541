#pragma once

// One folder of the shell namespace (a file-system folder or a virtual one such as Control Panel)
// flattened into a keyed table of items. A folder object lives for one enumeration; the items it
// produces outlive it and carry their identifier lists, shared by every copy of the item and freed
// with the last one.
//
// Items carry no folder interface: an interface made on the thread that enumerated lives in that
// thread's apartment and must not be called from another. The thread that uses an item binds to its
// parent folder itself (BindToItemParent).

#include "platform/Handles.h"

#include <shlobj.h>
#include <wrl/client.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvex {

// Item identifier lists over the shell's allocator. Every list made here is allocated through the
// shell's task allocator and zero-filled; a failure to get the allocator or the memory throws
// std::bad_alloc.
[[nodiscard]] UINT IdListSize(PCUIDLIST_RELATIVE list) noexcept;  // 0 for no list; else items + terminator
[[nodiscard]] UniquePidl IdListConcat(PCUIDLIST_RELATIVE first, PCUIDLIST_RELATIVE second);
[[nodiscard]] UniquePidl IdListClone(PCUIDLIST_RELATIVE list);

// A list shared by the copies of an item; freed through the shell's allocator with the last copy.
using SharedIdList = std::shared_ptr<const ITEMIDLIST>;
[[nodiscard]] SharedIdList ShareIdList(UniquePidl list);

struct TShellItem {
    std::wstring Name;         // the display name in its folder (ProgramsOnly: the file name without its extension)
    std::wstring Key;          // Name lower-cased; the table key
    int Source = 0;            // the caller's tag
    SharedIdList FullIdList;   // absolute
    SharedIdList ItemIdList;   // relative to the item's folder
    std::wstring Path;         // the file-system path, lower-cased (how launches are counted); empty if virtual
};

// Keyed by Key, visited in key order; the first item stored under a key stays.
using TShellItemTable = std::map<std::wstring, TShellItem>;

// Enumeration options, combined with |.
enum TShellFolderOptions : unsigned {
    NoOptions = 0,
    Recurse = 1,         // descend into subfolders (never into a .zip, a shortcut, or a folder already on
                         // the way down); their items take the subfolder's place
    ProgramsOnly = 2,    // only ".exe", ".bat", ".cmd", ".cpl", ".msc" names, stored without the extension
    IncludeFolders = 4,  // store folder items too
};

// The ProgramsOnly test on a file name: its extension (from the last "." after the last "\" or
// "/") is exactly one of the five, letter case included. The name without the extension, or nothing.
[[nodiscard]] std::optional<std::wstring> ProgramNameOf(std::wstring_view fileName);

class TShellFolder {
public:
    // A folder that cannot be resolved or bound is still made; it then collects nothing.
    [[nodiscard]] static TShellFolder CreateFromKnownFolder(REFKNOWNFOLDERID folder);
    // Anything SHParseDisplayName accepts: a file-system path, a "shell:::{clsid}" name.
    [[nodiscard]] static TShellFolder CreateFromPath(const std::wstring& parsingName);

    // Adds the folder's items to the table (depth first), never replacing an entry. A walk whose
    // cancel flag is set stops before its next item or folder. False when the folder itself could not
    // be listed (it is not bound, its directory cannot be reached, or it refused its listing): what
    // it holds is then unknown, which is not the same as empty.
    bool CollectItems(unsigned options, TShellItemTable& table, int source,
                      const std::atomic<bool>* cancel = nullptr) const;

    [[nodiscard]] PCIDLIST_ABSOLUTE IdList() const noexcept { return idList_.get(); }
    [[nodiscard]] bool Bound() const noexcept { return folder_ != nullptr; }

private:
    static TShellFolder FromIdList(UniquePidl idList);

    UniquePidl idList_;
    UniquePidl fullIdList_;
    Microsoft::WRL::ComPtr<IShellFolder> folder_;
};

// The parent folder of an item, bound on the calling thread, and the item's list inside it (which
// points into the item's FullIdList). Empty when the item has no list or binding fails.
struct TItemParent {
    Microsoft::WRL::ComPtr<IShellFolder> Folder;
    PCUITEMID_CHILD Child = nullptr;
};
[[nodiscard]] TItemParent BindToItemParent(const TShellItem& item);

} // namespace halvex
