// The rows' icons: the cache's image lists given to the lists, the warm-up of the favorites' and
// recent rows at start, the lookups of the four lists, and the worker's results arriving on the
// window's thread.

#include "menu/MainForm.h"

#include "catalog/FavoriteItems.h"
#include "catalog/RecentItems.h"
#include "platform/Closing.h"
#include "platform/Utils.h"

namespace halvex {

void TMainForm::CreateIconCache()
{
    iconCache.Create(handle(), searchCorpus);
    vstStartMenu.SetImages(iconCache.SmallImages());
    vstSearch.SetImages(iconCache.SmallImages());
    vstFavorites.SetImages(iconCache.BigImages());
    vstRecent.SetImages(iconCache.BigImages());
}

void TMainForm::WarmUpIcons()
{
    // On this thread and before the worker exists, so that the two big-icon lists show their icons
    // the first time the menu opens. A path in both lists is extracted once.
    for (TTreeList* list : {&vstFavorites, &vstRecent}) {
        for (HTREEITEM row = list->FirstRow(); row; row = list->NextSibling(row)) {
            const TNodeData* node = list->NodeOf(row);
            const std::wstring* path = !node              ? nullptr
                                       : node->Favorite ? &node->Favorite->Path
                                       : node->Recent   ? &node->Recent->Path
                                                        : nullptr;
            if (!path)
                continue;
            const std::wstring key = LowerCase(*path);
            if (!iconCache.BigIndexOf(key))
                iconCache.ExtractIconToCache(*path, nullptr, key);
        }
    }
}

void TMainForm::IconsExtracted(const TIconCache::TIconHandOver& handOver)
{
    if (Closing)
        return;
    TExtractedIcons& icons = *handOver.Icons;
    const bool appendsSmall = icons.Small.valid() && !icons.UsesUrlIndexes;
    const bool appendsBig = icons.Big.valid() && !icons.UsesUrlIndexes;
    iconCache.StoreIcons(icons);
    // Other rows with the same key were painted with the placeholder: the lists that draw from the
    // images that grew paint again when they next can.
    if (appendsSmall) {
        vstStartMenu.InvalidateRows();
        vstSearch.InvalidateRows();
    }
    if (appendsBig) {
        vstFavorites.InvalidateRows();
        vstRecent.InvalidateRows();
    }
    // The row that asked is repainted at once, if it is still there and on show.
    const TExtractIcon& request = *handOver.Request;
    if (request.Tree)
        request.Tree->RepaintRow(request.Node);
}

int TMainForm::BigIconOf(TTreeList& list, const TNodeData& node, const std::wstring& path)
{
    const std::wstring key = LowerCase(path);
    if (const auto index = iconCache.BigIndexOf(key))
        return *index;
    int smallIndex = 0, bigIndex = 0;
    iconCache.QueueIconRequest(path, key, smallIndex, bigIndex, list, node.Serial);
    return bigIndex;
}

int TMainForm::SmallIconOf(TTreeList& list, const TNodeData& node, const std::wstring& path, const std::wstring& key,
                           const SharedIdList& idList)
{
    if (const auto index = iconCache.SmallIndexOf(key))
        return *index;
    int smallIndex = 0, bigIndex = 0;
    iconCache.QueueIconRequest(path, key, smallIndex, bigIndex, list, node.Serial, idList);
    return smallIndex;
}

} // namespace halvex
