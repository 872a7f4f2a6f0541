#include "catalog/ShellFolder.h"

#include "catalog/StartMenuItems.h"

#include "platform/Logger.h"
#include "platform/Utils.h"

#include <shlwapi.h>

#include <array>
#include <cstring>
#include <new>

namespace halvex {

using Microsoft::WRL::ComPtr;

namespace {

// A zero-filled block from the shell's task allocator, owned like every other list of the program
// (UniquePidl frees with CoTaskMemFree, which is that same allocator).
UniquePidl AllocateIdList(UINT size)
{
    ComPtr<IMalloc> allocator;
    if (FAILED(::SHGetMalloc(&allocator)) || !allocator)
        throw std::bad_alloc();
    void* memory = allocator->Alloc(size);
    if (!memory)
        throw std::bad_alloc();
    std::memset(memory, 0, size);
    return UniquePidl(static_cast<ITEMIDLIST*>(memory));
}

// Item records are packed one after another, so their byte counts need not be aligned.
USHORT ItemByteCount(const BYTE* item) noexcept
{
    USHORT count;
    std::memcpy(&count, item, sizeof count);
    return count;
}

constexpr UINT TerminatorSize = sizeof(USHORT);

std::wstring DisplayNameOf(IShellFolder* folder, PCUITEMID_CHILD child, SHGDNF kind = SHGDN_INFOLDER)
{
    STRRET name{};
    if (FAILED(folder->GetDisplayNameOf(child, kind, &name)))
        return {};
    UniqueCoTaskMem<wchar_t> text;
    if (FAILED(::StrRetToStrW(&name, child, text.put())) || !text)
        return {};
    return text.get();
}

// The identity of a file-system folder item; none for a virtual folder, or one that cannot be opened.
std::optional<FolderId> IdentityOfFolderItem(PCIDLIST_ABSOLUTE fullList)
{
    wchar_t path[MAX_PATH + 1] = {};
    if (!::SHGetPathFromIDListW(fullList, path) || path[0] == L'\0')
        return std::nullopt;
    return IdentityOfFolder(path);
}

struct Walk {
    unsigned options;
    TShellItemTable& table;
    int source;
    const std::atomic<bool>* cancel;
    // The folders entered on the way down from the root (which is on it first): a junction or a
    // symbolic link back up the tree leads to one of them and is not entered again. Two such links
    // in one folder would otherwise double the work at every level, without end.
    FolderTrail trail{};
    size_t depth = 0;

    bool Cancelled() const noexcept { return cancel && cancel->load(); }

    // One folder, depth first; false when it could not be listed in full. A folder that cannot be
    // listed, or whose listing fails part-way, ends its own walk only; its parent's walk goes on with
    // the next sibling.
    bool Folder(IShellFolder* folder, PCIDLIST_ABSOLUTE folderFullList, const std::wstring& folderPath) noexcept
    {
        if (Cancelled())
            return false;
        try {
            // Owner window none: the catalog has no window of its own, and a folder that would ask
            // the user something then simply lists nothing. S_FALSE is an empty folder.
            ComPtr<IEnumIDList> children;
            const HRESULT listed = folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &children);
            if (FAILED(listed))
                return false;
            if (listed != S_OK || !children)
                return true;
            for (;;) {
                if (Cancelled())
                    return false;
                UniquePidl child;
                ULONG fetched = 0;
                const HRESULT next = children->Next(1, child.put(), &fetched);
                if (FAILED(next))
                    return false;
                if (next != S_OK || !child)
                    return true;
                Child(folder, folderFullList, folderPath, child.get());
            }
        } catch (...) {
            Log(L"ShellFolder.CollectItems: a folder's listing failed, the rest of it is skipped");
            return false;
        }
    }

    void Child(IShellFolder* folder, PCIDLIST_ABSOLUTE folderFullList, const std::wstring& folderPath,
               PCUITEMID_CHILD child)
    {
        UniquePidl fullList = IdListConcat(folderFullList, child);

        // When the shell cannot say what the item is, it is taken for a folder: it is then neither
        // entered nor stored as a program. A .zip or .cab file is a folder to the shell (a stream),
        // and so may be a shortcut to a folder: to the user both are files, stored as such and never
        // entered.
        SFGAOF attributes = SFGAO_FOLDER | SFGAO_STREAM | SFGAO_LINK;
        std::array<PCUITEMID_CHILD, 1> items{child};
        const bool known = SUCCEEDED(folder->GetAttributesOf(1, items.data(), &attributes));
        const bool isFolder =
            !known || ((attributes & SFGAO_FOLDER) && !(attributes & (SFGAO_STREAM | SFGAO_LINK)));

        if ((options & Recurse) && known && isFolder)
            Subfolder(folder, child, fullList.get(), PathOfChild(folder, folderPath, child));
        if (isFolder && !(options & IncludeFolders))
            return;

        // A program is known by its file name: the name shown in the folder lacks the extension
        // wherever the user keeps known extensions hidden, as Windows does by default.
        std::wstring name =
            DisplayNameOf(folder, child, (options & ProgramsOnly) ? SHGDN_INFOLDER | SHGDN_FORPARSING : SHGDN_INFOLDER);
        if (name.empty())
            return;
        const std::wstring fileName = (options & ProgramsOnly) ? name : std::wstring();
        if (options & ProgramsOnly) {
            std::optional<std::wstring> program = ProgramNameOf(name);
            if (!program || program->empty())
                return;
            name = std::move(*program);
        }
        std::wstring key = LowerCase(name);
        if (table.find(key) != table.end())
            return;
        std::wstring path;
        if (!folderPath.empty())
            path = (options & ProgramsOnly) ? LowerCase(folderPath + L"\\" + fileName) : PathOfChild(folder, folderPath, child);

        TShellItem item;
        item.Name = std::move(name);
        item.Key = key;
        item.Source = source;
        item.FullIdList = ShareIdList(std::move(fullList));
        item.ItemIdList = ShareIdList(IdListClone(child));
        item.Path = std::move(path);
        table.emplace(std::move(key), std::move(item));
    }

    // A child's file-system path, lower-cased, from its folder's: asking the shell for each item's
    // full path binds from the desktop down every time, which costs a walk of thousands of shortcuts
    // more than the walk itself. Empty in a virtual folder.
    static std::wstring PathOfChild(IShellFolder* folder, const std::wstring& folderPath, PCUITEMID_CHILD child)
    {
        if (folderPath.empty())
            return {};
        const std::wstring name = DisplayNameOf(folder, child, SHGDN_INFOLDER | SHGDN_FORPARSING);
        return name.empty() ? std::wstring() : LowerCase(folderPath + L"\\" + name);
    }

    void Subfolder(IShellFolder* folder, PCUITEMID_CHILD child, PCIDLIST_ABSOLUTE fullList, const std::wstring& path)
    {
        if (!trail.Enter(IdentityOfFolderItem(fullList), depth + 1)) {
            Log(L"ShellFolder.CollectItems: a folder leads back up the tree (or lies too deep), not entered");
            return;
        }
        ++depth;
        ComPtr<IShellFolder> subfolder;
        if (SUCCEEDED(folder->BindToObject(child, nullptr, IID_PPV_ARGS(&subfolder))) && subfolder)
            (void)Folder(subfolder.Get(), fullList, path);
        --depth;
        trail.Leave();
    }
};

} // namespace

UINT IdListSize(PCUIDLIST_RELATIVE list) noexcept
{
    if (!list)
        return 0;
    const auto* item = reinterpret_cast<const BYTE*>(list);
    UINT size = TerminatorSize;
    for (USHORT count = ItemByteCount(item); count != 0; count = ItemByteCount(item)) {
        size += count;
        item += count;
    }
    return size;
}

UniquePidl IdListConcat(PCUIDLIST_RELATIVE first, PCUIDLIST_RELATIVE second)
{
    // A missing first list contributes nothing; a missing second list is taken as the empty list,
    // so that the result always ends with its terminator.
    const UINT firstItems = first ? IdListSize(first) - TerminatorSize : 0;
    const UINT secondSize = second ? IdListSize(second) : TerminatorSize;
    UniquePidl list = AllocateIdList(firstItems + secondSize);
    auto* bytes = reinterpret_cast<BYTE*>(list.get());
    if (firstItems)
        std::memcpy(bytes, first, firstItems);
    if (second)
        std::memcpy(bytes + firstItems, second, secondSize);
    return list;
}

UniquePidl IdListClone(PCUIDLIST_RELATIVE list)
{
    if (!list)
        return {};
    const UINT size = IdListSize(list);
    UniquePidl copy = AllocateIdList(size);
    std::memcpy(copy.get(), list, size);
    return copy;
}

SharedIdList ShareIdList(UniquePidl list)
{
    if (!list)
        return {};
    return SharedIdList(list.release(), [](const ITEMIDLIST* shared) noexcept {
        ::CoTaskMemFree(const_cast<ITEMIDLIST*>(shared));
    });
}

std::optional<std::wstring> ProgramNameOf(std::wstring_view fileName)
{
    static constexpr std::wstring_view Extensions[] = {L".exe", L".bat", L".cmd", L".cpl", L".msc"};
    const size_t dot = fileName.rfind(L'.');
    if (dot == std::wstring_view::npos)
        return std::nullopt;
    const size_t delimiter = fileName.find_last_of(L"\\/");
    if (delimiter != std::wstring_view::npos && delimiter > dot)
        return std::nullopt;
    const std::wstring_view extension = fileName.substr(dot);
    for (std::wstring_view candidate : Extensions)
        if (extension == candidate)
            return std::wstring(fileName.substr(0, dot));
    return std::nullopt;
}

namespace {

struct BoundFolder {
    UniquePidl IdList;
    UniquePidl FullIdList;
    ComPtr<IShellFolder> Folder;
};

// Binds the folder and records its lists; an unresolved list leaves the folder unbound.
BoundFolder BindFolder(UniquePidl idList)
{
    BoundFolder bound;
    bound.IdList = std::move(idList);
    if (!bound.IdList)
        return bound;
    ComPtr<IShellFolder> desktop;
    if (SUCCEEDED(::SHGetDesktopFolder(&desktop)) && desktop) {
        if (FAILED(desktop->BindToObject(bound.IdList.get(), nullptr, IID_PPV_ARGS(&bound.Folder))))
            bound.Folder.Reset();
    }
    // The desktop's own list is empty, so this is a copy of the folder's list, made like any
    // item's full list.
    UniquePidl desktopList;
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, desktopList.put())))
        desktopList.reset();
    bound.FullIdList = IdListConcat(desktopList.get(), bound.IdList.get());
    return bound;
}

} // namespace

TShellFolder TShellFolder::CreateFromKnownFolder(REFKNOWNFOLDERID folder)
{
    UniquePidl idList;
    if (FAILED(::SHGetKnownFolderIDList(folder, 0, nullptr, idList.put())))
        idList.reset();
    return FromIdList(std::move(idList));
}

TShellFolder TShellFolder::CreateFromPath(const std::wstring& parsingName)
{
    UniquePidl idList;
    if (FAILED(::SHParseDisplayName(parsingName.c_str(), nullptr, idList.put(), 0, nullptr)))
        idList.reset();
    return FromIdList(std::move(idList));
}

TShellFolder TShellFolder::FromIdList(UniquePidl idList)
{
    BoundFolder bound = BindFolder(std::move(idList));
    TShellFolder folder;
    folder.idList_ = std::move(bound.IdList);
    folder.fullIdList_ = std::move(bound.FullIdList);
    folder.folder_ = std::move(bound.Folder);
    return folder;
}

bool TShellFolder::CollectItems(unsigned options, TShellItemTable& table, int source,
                                const std::atomic<bool>* cancel) const
{
    if (!folder_)
        return false;
    // The shell binds a file-system folder from its identifier list without looking at the disk, and
    // an offline or deleted directory then lists as empty.
    wchar_t path[MAX_PATH + 1] = {};
    if (::SHGetPathFromIDListW(fullIdList_.get(), path) && path[0] != L'\0') {
        const DWORD attributes = ::GetFileAttributesW(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
    }
    Walk walk{options, table, source, cancel};
    (void)walk.trail.Enter(IdentityOfFolderItem(fullIdList_.get()), 0);
    return walk.Folder(folder_.Get(), fullIdList_.get(), LowerCase(path));
}

TItemParent BindToItemParent(const TShellItem& item)
{
    TItemParent parent;
    if (!item.FullIdList)
        return parent;
    PCUITEMID_CHILD child = nullptr;
    if (FAILED(::SHBindToParent(item.FullIdList.get(), IID_PPV_ARGS(&parent.Folder), &child)) || !parent.Folder)
        return {};
    parent.Child = child;
    return parent;
}

} // namespace halvex
