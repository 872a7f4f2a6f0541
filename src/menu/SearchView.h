#pragma once

// The search box and the search results. Typing anywhere in the menu moves the keystroke into the
// box; 300 ms after the box's text changes (typed, pasted, or committed by an input method) or a key
// is released there, the results show under one header row per source. The view owns the box, its
// cancel button, the delay and the result groups; the window decides when the search view shows.

#include "catalog/Search.h"
#include "menu/Controls.h"
#include "menu/IconCache.h"
#include "menu/TreeList.h"
#include "menu/Views.h"

#include <functional>
#include <string>

namespace halvex {

class TSearchView {
public:
    struct Fonts {
        HFONT list = nullptr;         // the results and the cancel button
        HFONT query = nullptr;        // the user's text in the box
        HFONT placeholder = nullptr;  // the menu's own grey text in the box
    };

    TSearchView(TIconCache& icons, TPopupHold& popups, TSearchCorpus& corpus) noexcept
        : icons_(icons), popups_(popups), corpus_(corpus)
    {
    }

    // Makes the box (visible), the results list and the cancel button (hidden) as children of the
    // menu window. False when Windows refused one of them.
    [[nodiscard]] bool Create(HWND parent, const Fonts& fonts);
    [[nodiscard]] TTreeList& List() noexcept { return list_; }
    [[nodiscard]] TEditBox& Box() noexcept { return box_; }
    [[nodiscard]] TButton& CancelButton() noexcept { return cancel_; }

    // The window shows the search view, or another one: the results and the cancel button show with
    // it.
    void SetShowing(bool showing);
    void FocusBox();
    // Away from the search view the box shows the menu's grey placeholder.
    void ShowPlaceholder();
    // Back from the search view: no pass is due, and the box is emptied.
    void Leave();
    // A search typed a moment ago must not run: the delay stops.
    void CancelDelay();
    // The corpus's first build, or a refresh after the Start Menu changed, has ended: results on show
    // are searched for again, so that they show what is there now.
    void CorpusReady(bool menuShown);
    // During the first build, one more source can be searched: results still searching are searched
    // again.
    void CorpusGrew(bool menuShown);
    // The results on show are those of the sources walked so far: the search goes on in the
    // background while the first build runs, and the menu shows the pointer that says so.
    [[nodiscard]] bool StillSearching() const noexcept { return showing_ && shownPartial_; }

    // The window's look at a key before the focused control's: a letter or digit typed elsewhere
    // moves into the box, and the arrows lead from the box into the results.
    void PreviewKey(MSG& msg);

    // The results are to show: the window switches to the search view.
    std::function<void()> OnShowResults;
    // The cancel button was clicked in the search view.
    std::function<void()> OnCancel;

private:
    static constexpr UINT_PTR DelayTimer = 1;

    static LRESULT CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR self) noexcept;
    [[nodiscard]] bool InPlaceholderState() const;
    // The menu's own text in the box (the placeholder, or none), which starts no search.
    void SetText(const wchar_t* text);
    void LeavePlaceholderState();
    void BoxFocused();
    void BoxChanged();
    void KeyDownInBox(WPARAM key);
    void KeyUpInBox();
    // Typing anywhere: a letter or digit moves the focus into the box, where it is to be typed. True
    // when it did.
    bool TypeIntoBox(WPARAM key);
    void ArmDelay();
    void FillResults();
    // This pass's header row for a source, made on first use; null for a source outside 1 to 5.
    HTREEITEM GroupRow(int source);
    void NodeClick(const TNodeClick& click);
    void KeyDown(WORD key);
    void ShowPopupMenu(HTREEITEM row, POINT screen);
    int ImageIndex(const TNodeData& node);

    TIconCache& icons_;
    TPopupHold& popups_;
    TSearchCorpus& corpus_;
    TTreeList list_;
    TEditBox box_;
    TButton cancel_;
    Fonts fonts_;
    bool showing_ = false;
    // The delay is armed by changes of the box's text and key releases in it; arming it again does not
    // restart it.
    bool delayArmed_ = false;
    // The menu itself is setting the box's text (SetText).
    bool settingText_ = false;
    // The text whose results the view shows, and whether they are those of a corpus still being built.
    std::wstring shownQuery_;
    bool shownPartial_ = false;
    // A pass is running; a tick that comes meanwhile waits for a later one.
    bool busy_ = false;
    // This pass's header rows, per source.
    HTREEITEM groups_[SearchSourceCount] = {};
};

} // namespace halvex
