#include "menu/SearchView.h"

#include "menu/Layout.h"
#include "platform/ContextMenu.h"
#include "platform/Logger.h"

#include <commctrl.h>

#include <utility>

namespace halvex {

namespace {

constexpr UINT SearchDelayMs = 300;
constexpr UINT_PTR BoxSubclassId = 1;
constexpr wchar_t Placeholder[] = L"Search programs and files";

bool KeyHeld(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

} // namespace

bool TSearchView::Create(HWND parent, const Fonts& fonts)
{
    fonts_ = fonts;
    if (!list_.Create(parent, {L"Search results", SmallRowHeight, 16, true, false}, fonts.list) ||
        !box_.Create(parent, Placeholder, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, fonts.placeholder) ||
        !cancel_.Create(parent, L"\u00D7", WS_TABSTOP | BS_FLAT, fonts.list))
        return false;
    box_.SetTextColour(::GetSysColor(COLOR_GRAYTEXT));
    ::SetWindowSubclass(box_.handle(), BoxProc, BoxSubclassId, reinterpret_cast<DWORD_PTR>(this));
    box_.OnFocus = [this] { BoxFocused(); };
    box_.OnChange = [this] { BoxChanged(); };
    cancel_.OnClick = [this] {
        if (showing_ && OnCancel)
            OnCancel();
    };

    icons_.ServeSmallImages(list_);
    list_.OnNodeClick = [this](const TNodeClick& click) { NodeClick(click); };
    list_.OnKeyDown = [this](WORD key) { KeyDown(key); };
    list_.OnGetPopupMenu = [this](HTREEITEM row, POINT screen) {
        popups_.Run([&] { ShowPopupMenu(row, screen); });
    };
    list_.OnGetText = [](const TNodeData& node) { return node.SearchItem ? node.SearchItem->Name : node.GroupCaption; };
    list_.OnGetImageIndex = [this](const TNodeData& node) { return ImageIndex(node); };
    return true;
}

LRESULT CALLBACK TSearchView::BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR self) noexcept
{
    auto& view = *reinterpret_cast<TSearchView*>(self);
    switch (message) {
    case WM_TIMER:
        if (wParam == DelayTimer) {
            try {
                view.FillResults();
            } catch (...) {
                Log(L"SearchView: the search pass failed");
            }
            return 0;
        }
        break;
    case WM_LBUTTONDBLCLK:
        // A click that pairs with an earlier one (the box clicked, Escape, the box clicked again) comes
        // as a double-click, on which the edit control selects a word without taking the focus.
        if (::GetFocus() != box)
            ::SetFocus(box);
        break;
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(box, BoxProc, BoxSubclassId);
        break;
    default:
        break;
    }
    return ::DefSubclassProc(box, message, wParam, lParam);
}

void TSearchView::SetShowing(bool showing)
{
    showing_ = showing;
    list_.SetVisible(showing);
    cancel_.SetVisible(showing);
}

void TSearchView::FocusBox()
{
    if (box_.CanTakeFocus())
        ::SetFocus(box_.handle());
}

void TSearchView::ShowPlaceholder()
{
    box_.SetTextColour(::GetSysColor(COLOR_GRAYTEXT));
    box_.SetFont(fonts_.placeholder, true);
    SetText(Placeholder);
}

void TSearchView::Leave()
{
    CancelDelay();
    SetText(L"");
}

void TSearchView::CancelDelay()
{
    ::KillTimer(box_.handle(), DelayTimer);
    delayArmed_ = false;
}

bool TSearchView::InPlaceholderState() const { return box_.TextColour() != ::GetSysColor(COLOR_WINDOWTEXT); }

void TSearchView::SetText(const wchar_t* text)
{
    // The box reports this change like the user's own; the menu's own text is no query.
    const bool wasSetting = std::exchange(settingText_, true);
    box_.SetText(text);
    settingText_ = wasSetting;
}

void TSearchView::LeavePlaceholderState()
{
    box_.SetTextColour(::GetSysColor(COLOR_WINDOWTEXT));
    box_.SetFont(fonts_.query, true);
}

void TSearchView::BoxFocused()
{
    if (!InPlaceholderState())
        return;
    SetText(L"");
    LeavePlaceholderState();
}

void TSearchView::BoxChanged()
{
    if (settingText_)
        return;
    // Text that came without the focus (pasted or set from outside) replaced the placeholder: it is
    // the user's query now and shows as such.
    if (InPlaceholderState())
        LeavePlaceholderState();
    ArmDelay();
}

void TSearchView::PreviewKey(MSG& msg)
{
    if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
        if (msg.hwnd == box_.handle())
            KeyUpInBox();
        return;
    }
    if (msg.message != WM_KEYDOWN)
        return;
    // A letter or digit typed while another control has the focus is the box's from now on: the key
    // goes on to the box itself, ahead of any key typed after it.
    if (TypeIntoBox(msg.wParam))
        msg.hwnd = box_.handle();
    if (msg.hwnd == box_.handle())
        KeyDownInBox(msg.wParam);
}

bool TSearchView::TypeIntoBox(WPARAM key)
{
    // Letters and digits only, without Shift, Ctrl or Alt; never the F-keys, nor the browser, volume,
    // media and launch keys, whose codes are letters too.
    if (KeyHeld(VK_SHIFT) || KeyHeld(VK_CONTROL) || KeyHeld(VK_MENU))
        return false;
    if (key > 0xFFFF || !::IsCharAlphaNumericW(static_cast<wchar_t>(key)))
        return false;
    if ((key >= VK_F1 && key <= VK_F12) || (key >= VK_BROWSER_BACK && key <= VK_LAUNCH_APP2))
        return false;
    if (!box_.CanTakeFocus() || ::GetFocus() == box_.handle())
        return false;
    // The press is handed on to the box rather than sent to the system once more: a key sent again
    // would come after the keys typed since, and a quick "note" would arrive as "oten".
    ::SetFocus(box_.handle());
    return true;
}

void TSearchView::KeyUpInBox()
{
    // A typed key has already armed the delay through the text's change, and its release often comes
    // after the pass: the results shown are those of this text, and are not searched for again.
    if (showing_ && box_.Text() == shownQuery_)
        return;
    ArmDelay();
}

void TSearchView::ArmDelay()
{
    // Further changes and releases do not postpone a pass that is already due.
    if (delayArmed_)
        return;
    delayArmed_ = ::SetTimer(box_.handle(), DelayTimer, SearchDelayMs, nullptr) != 0;
    if (delayArmed_)
        Log(L"Search: the delay starts");
}

void TSearchView::KeyDownInBox(WPARAM key)
{
    if (!showing_ || (key != VK_DOWN && key != VK_UP))
        return;
    if (!list_.CanTakeFocus())
        return;
    // The tree view would select its first row, a header, on taking the focus with nothing selected.
    list_.FocusWithoutSelection();
    if (list_.Selection())
        return;
    if (key == VK_DOWN) {
        // The first result of the first group.
        if (HTREEITEM first = list_.FirstChild(list_.FirstRow()))
            list_.FocusRow(first);
    } else {
        // The last result of the last group.
        HTREEITEM lastGroup = list_.LastTopLevelRow();
        HTREEITEM last = lastGroup ? list_.LastChild(lastGroup) : nullptr;
        if (!last)
            last = lastGroup;
        if (last) {
            list_.FocusRow(last);
            list_.ScrollIntoView(last);
        }
    }
}

HTREEITEM TSearchView::GroupRow(int source)
{
    const wchar_t* caption = SearchGroupCaption(source);
    if (!caption)
        return nullptr;
    HTREEITEM& group = groups_[source - 1];
    if (!group) {
        TNodeData& node = list_.NewNode();
        node.GroupCaption = caption;
        group = list_.AppendRow(TVI_ROOT, TVI_LAST, node, true);
    }
    return group;
}

void TSearchView::FillResults()
{
    // A tick during a pass waits: the timer stays armed and ticks again.
    if (busy_)
        return;
    CancelDelay();
    busy_ = true;
    if (!showing_ && OnShowResults)
        OnShowResults();
    std::vector<TSearchItem> results;
    bool partial = false;
    for (;;) {
        const std::wstring query = box_.Text();
        results.clear();
        partial = false;
        if (!query.empty()) {
            // During the first build, what the sources walked so far find; the rest follows.
            const TSearchCorpus::TResults& found = corpus_.Search(query);
            results = found.Items;
            partial = found.Partial;
        }
        // Results of a text that has changed meanwhile are never shown.
        if (box_.Text() == query) {
            shownQuery_ = query;
            break;
        }
    }
    if (partial)
        icons_.StartWorker();  // it builds the corpus first
    shownPartial_ = partial;

    list_.SetRedraw(false);
    for (HTREEITEM& group : groups_)
        group = nullptr;
    list_.Clear();
    for (const TSearchItem& result : results) {
        try {
            HTREEITEM group = GroupRow(result.Source);
            if (!group)
                continue;
            TNodeData& node = list_.NewNode();
            node.SearchItem = result;
            list_.AppendRow(group, TVI_LAST, node);
        } catch (...) {
            Log(L"SearchView.FillResults: a result was left out");
        }
    }
    for (HTREEITEM group : groups_) {
        if (group)
            list_.Expand(group);
    }
    list_.SetRedraw(true);
    busy_ = false;
}

void TSearchView::CorpusReady(bool menuShown)
{
    if (showing_ && menuShown)
        FillResults();
}

void TSearchView::CorpusGrew(bool menuShown)
{
    if (shownPartial_)
        CorpusReady(menuShown);
}

void TSearchView::NodeClick(const TNodeClick& click)
{
    if (click.row != click.pressedRow)
        return;
    if (const TNodeData* node = list_.NodeOf(click.row); node && node->SearchItem) {
        // A copy: the launch hides the menu and may serve messages that refill the list.
        const TSearchItem item = *node->SearchItem;
        ActivateSearchItem(item, VerbOfActivation());
    }
}

void TSearchView::KeyDown(WORD key)
{
    if (key != VK_RETURN)
        return;
    if (const TNodeData* node = list_.NodeOf(list_.Selection()); node && node->SearchItem) {
        const TSearchItem item = *node->SearchItem;
        ActivateSearchItem(item, VerbOfActivation());
    }
}

void TSearchView::ShowPopupMenu(HTREEITEM row, POINT screen)
{
    // The shell's own context menu for the result, from its folder bound on this thread; a header row
    // has none.
    const TNodeData* node = list_.NodeOf(row);
    if (!node || !node->SearchItem)
        return;
    const TItemParent parent = BindToItemParent(*node->SearchItem);
    if (parent.Folder && parent.Child)
        (void)ShowItemContextMenu(nullptr, parent.Folder.Get(), parent.Child, screen);
}

int TSearchView::ImageIndex(const TNodeData& node)
{
    // A result's icon comes from its identifier list, under its name: results of the same name share
    // one icon. Header rows have none.
    if (!node.SearchItem)
        return -1;
    return icons_.SmallIconOf(list_, node, std::wstring(), node.SearchItem->Name, node.SearchItem->FullIdList);
}

} // namespace halvex
