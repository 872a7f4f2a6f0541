// The search box and the search results. Typing anywhere in the menu moves the keystroke into the
// box; 300 ms after the box's text changes (typed, pasted, or committed by an input method) or a key
// is released there, the window switches to the search view and shows the results under one header
// row per source. Escape, the cancel button and hiding the menu lead back to the default view.

#include "menu/MainForm.h"

#include "platform/ContextMenu.h"
#include "platform/Logger.h"

namespace halvex {

namespace {

constexpr UINT SearchDelayMs = 300;

std::wstring WindowText(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

bool KeyHeld(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

} // namespace

bool TMainForm::InSearchPlaceholderState() const { return searchTextColour != ::GetSysColor(COLOR_WINDOWTEXT); }

void TMainForm::SetSearchText(const wchar_t* text)
{
    // The box reports this change like the user's own; the menu's own text is no query.
    const bool wasSetting = std::exchange(settingSearchText, true);
    ::SetWindowTextW(edtSearch, text);
    settingSearchText = wasSetting;
}

void TMainForm::LeaveSearchPlaceholderState()
{
    searchTextColour = ::GetSysColor(COLOR_WINDOWTEXT);
    ::SendMessageW(edtSearch, WM_SETFONT, reinterpret_cast<WPARAM>(largerFont.get()), TRUE);
}

void TMainForm::edtSearchEnter()
{
    if (!InSearchPlaceholderState())
        return;
    SetSearchText(L"");
    LeaveSearchPlaceholderState();
}

void TMainForm::edtSearchChange()
{
    if (settingSearchText)
        return;
    // Text that came without the focus (pasted or set from outside) replaced the placeholder: it is
    // the user's query now and shows as such.
    if (InSearchPlaceholderState())
        LeaveSearchPlaceholderState();
    ArmSearchDelay();
}

bool TMainForm::TypeIntoSearchBox(WPARAM key)
{
    // Letters and digits only, without Shift, Ctrl or Alt; never the F-keys, nor the browser, volume,
    // media and launch keys, whose codes are letters too.
    if (KeyHeld(VK_SHIFT) || KeyHeld(VK_CONTROL) || KeyHeld(VK_MENU))
        return false;
    if (key > 0xFFFF || !::IsCharAlphaNumericW(static_cast<wchar_t>(key)))
        return false;
    if ((key >= VK_F1 && key <= VK_F12) || (key >= VK_BROWSER_BACK && key <= VK_LAUNCH_APP2))
        return false;
    if (!CanTakeFocus(edtSearch) || ::GetFocus() == edtSearch)
        return false;
    // The press is handed on to the box rather than sent to the system once more: a key sent again
    // would come after the keys typed since, and a quick "note" would arrive as "oten".
    ::SetFocus(edtSearch);
    return true;
}

void TMainForm::edtSearchKeyUp()
{
    // A typed key has already armed the delay through the text's change, and its release often comes
    // after the pass: the results shown are those of this text, and are not searched for again.
    if (ViewMode == TViewMode::Search && WindowText(edtSearch) == shownQuery)
        return;
    ArmSearchDelay();
}

void TMainForm::ArmSearchDelay()
{
    // Further changes and releases do not postpone a pass that is already due.
    if (searchDelayArmed)
        return;
    searchDelayArmed = ::SetTimer(handle(), tmrSearchDelay, SearchDelayMs, nullptr) != 0;
    if (searchDelayArmed)
        Log(L"Search: the delay starts");
}

void TMainForm::edtSearchKeyDown(WPARAM key)
{
    if (ViewMode != TViewMode::Search || (key != VK_DOWN && key != VK_UP))
        return;
    if (!vstSearch.CanTakeFocus())
        return;
    // The tree view would select its first row, a header, on taking the focus with nothing selected.
    vstSearch.FocusWithoutSelection();
    if (vstSearch.Selection())
        return;
    if (key == VK_DOWN) {
        // The first result of the first group.
        if (HTREEITEM first = vstSearch.FirstChild(vstSearch.FirstRow()))
            vstSearch.FocusRow(first);
    } else {
        // The last result of the last group.
        HTREEITEM lastGroup = vstSearch.LastTopLevelRow();
        HTREEITEM last = lastGroup ? vstSearch.LastChild(lastGroup) : nullptr;
        if (!last)
            last = lastGroup;
        if (last) {
            vstSearch.FocusRow(last);
            vstSearch.ScrollIntoView(last);
        }
    }
}

void TMainForm::tmrSearchDelayTimer() { FillSearchResults(); }

HTREEITEM TMainForm::GetSearchGroup(int source)
{
    const wchar_t* caption = SearchGroupCaption(source);
    if (!caption)
        return nullptr;
    HTREEITEM& group = searchGroups[source - 1];
    if (!group) {
        TNodeData& node = vstSearch.NewNode();
        node.GroupCaption = caption;
        group = vstSearch.AppendRow(TVI_ROOT, TVI_LAST, node, true);
    }
    return group;
}

void TMainForm::FillSearchResults()
{
    // A tick during a pass waits: the timer stays armed and ticks again.
    if (SearchBusy)
        return;
    ::KillTimer(handle(), tmrSearchDelay);
    searchDelayArmed = false;
    SearchBusy = true;
    if (ViewMode != TViewMode::Search) {
        ViewMode = TViewMode::Search;
        UpdateView();
    }
    std::vector<TSearchItem> results;
    for (;;) {
        const std::wstring query = WindowText(edtSearch);
        if (!query.empty()) {
            auto found = searchCorpus.RunSearch(query);
            if (!found) {
                // The corpus is still being built: the query is answered when it is ready.
                searchWaitsForCorpus = true;
                iconCache.StartWorker();  // it builds the corpus first
                SearchBusy = false;
                return;
            }
            results = std::move(*found);
        } else {
            results.clear();
        }
        // Results of a text that has changed meanwhile are never shown.
        if (WindowText(edtSearch) == query) {
            shownQuery = query;
            break;
        }
    }

    vstSearch.SetRedraw(false);
    for (HTREEITEM& group : searchGroups)
        group = nullptr;
    vstSearch.Clear();
    for (const TSearchItem& result : results) {
        try {
            HTREEITEM group = GetSearchGroup(result.Source);
            if (!group)
                continue;
            TNodeData& node = vstSearch.NewNode();
            node.SearchItem = result;
            vstSearch.AppendRow(group, TVI_LAST, node);
        } catch (...) {
            Log(L"MainForm.FillSearchResults: a result was left out");
        }
    }
    for (HTREEITEM group : searchGroups) {
        if (group)
            vstSearch.Expand(group);
    }
    vstSearch.SetRedraw(true);
    SearchBusy = false;
}

void TMainForm::SearchCorpusReady()
{
    // Either the first build, which a query may be waiting for, or a refresh after the Start Menu
    // changed: results on screen are searched for again, so that they show what is there now.
    searchWaitsForCorpus = false;
    if (ViewMode == TViewMode::Search && Shown)
        FillSearchResults();
}

void TMainForm::LeaveSearchView()
{
    ::KillTimer(handle(), tmrSearchDelay);
    searchDelayArmed = false;
    ViewMode = TViewMode::Default;
    SetSearchText(L"");
    UpdateView();
    if (vstRecent.CanTakeFocus())
        vstRecent.FocusWithoutSelection();
}

void TMainForm::btnCancelSearchClick()
{
    if (ViewMode == TViewMode::Search)
        LeaveSearchView();
}

void TMainForm::vstSearchNodeClick(const TNodeClick& click)
{
    if (click.row != click.pressedRow)
        return;
    if (const TNodeData* node = vstSearch.NodeOf(click.row); node && node->SearchItem) {
        // A copy: the launch hides the menu and may serve messages that refill the list.
        const TSearchItem item = *node->SearchItem;
        ActivateSearchItem(item, VerbOfActivation());
    }
}

void TMainForm::vstSearchKeyDown(WORD key)
{
    if (key != VK_RETURN)
        return;
    if (const TNodeData* node = vstSearch.NodeOf(vstSearch.Selection()); node && node->SearchItem) {
        const TSearchItem item = *node->SearchItem;
        ActivateSearchItem(item, VerbOfActivation());
    }
}

void TMainForm::vstSearchGetPopupMenu(HTREEITEM row, POINT screen)
{
    // The shell's own context menu for the result, from its folder bound on this thread; a header row
    // has none.
    const TNodeData* node = vstSearch.NodeOf(row);
    if (!node || !node->SearchItem)
        return;
    const TItemParent parent = BindToItemParent(*node->SearchItem);
    if (parent.Folder && parent.Child)
        (void)ShowItemContextMenu(nullptr, parent.Folder.Get(), parent.Child, screen);
}

std::wstring TMainForm::vstSearchGetText(const TNodeData& node) const
{
    return node.SearchItem ? node.SearchItem->Name : node.GroupCaption;
}

int TMainForm::vstSearchGetImageIndex(const TNodeData& node)
{
    // A result's icon comes from its identifier list, under its name: results of the same name share
    // one icon. Header rows have none.
    if (!node.SearchItem)
        return -1;
    return SmallIconOf(vstSearch, node, std::wstring(), node.SearchItem->Name, node.SearchItem->FullIdList);
}

} // namespace halvex
