#pragma once

#include "catalog/CatalogViews.h"
#include "catalog/FavoritesWatch.h"
#include "catalog/Search.h"
#include "menu/AllProgramsButton.h"
#include "menu/AllProgramsView.h"
#include "menu/Controls.h"
#include "menu/FavoritesView.h"
#include "menu/ForegroundWatch.h"
#include "menu/IconCache.h"
#include "menu/Layout.h"
#include "menu/MenuSeams.h"
#include "menu/PowerMenu.h"
#include "menu/RecentView.h"
#include "menu/RightMenu.h"
#include "menu/SearchView.h"
#include "menu/SideStrip.h"
#include "menu/Views.h"
#include "platform/Handles.h"
#include "platform/Window.h"
#include "resources/Pictures.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvex {

// The menu window "THalvexForm": the resident process's main window. It shows itself beside the
// taskbar, hides itself again as soon as the user turns to another window, and answers the private
// messages of the hook thread and of "/pin" processes.
//
// The window is made of components, and keeps their creation, the menu's visibility, the layout and
// the wiring between them: the four views of the left column (favorites, recent programs, All
// Programs, search), the All Programs / Back button, the side strip, the right column and its power
// menu. Each component reports what the user did as a few named events.
//
//   MainForm.cpp        creation and destruction, the window's messages, the catalog's refreshes
//   MenuVisibility.cpp  show, hide, placement, the foreground watch
//   LeftColumn.cpp      the components and their wiring, the layout, the views, window-level keys
//   RightColumn.cpp     the right column's places, user picture and width
class TMainForm final : public Window {
public:
    static constexpr int DefaultWidth = 401;
    static constexpr int DefaultHeight = 523;

    explicit TMainForm(TMenuSeams given = {}) : seams(given), powerMenu(given.power) {}

    // Creates the native window and starts the menu's pieces; the window stays hidden. False when
    // Windows refused to create it.
    [[nodiscard]] bool CreateMenuWindow() noexcept;

    // The start of the resident process: a plain show at the place found at creation, or ("/startup")
    // hidden and minimised until the user opens the menu.
    void ShowAtStart();
    void HideAtStart();

    // What the start button, the hooks (the Windows keys and the hot corner) and the side strip ask of
    // the menu's visibility. All of them come through here, so that one asking while a show or hide
    // is under way waits for it to complete.
    enum class TMenuRequest : WPARAM { Toggle = 0, Show = 1, Hide = 2 };
    void Request(TMenuRequest request);

    void ShowMenu();
    void HideMenu();
    void PositionMenu();
    // Ends the program: the window is destroyed, so that its whole teardown runs, and the message loop
    // ends after it.
    void CloseProgram();
    // After the teardown: a worker thread did not end in the time the teardown gives them all (it is
    // stuck in a call, on a share that stopped answering, say). The objects it uses must outlive it,
    // so the process has to end without destroying this form.
    [[nodiscard]] bool ThreadsLeftRunning() const noexcept { return threadsLeftRunning_; }

    // The window sees every key before the focused control does. True when the key was used up.
    bool PreviewKey(MSG& msg);
    // Hands one message of the queue on, after the window's own look at keys.
    void DispatchWithPreview(MSG& msg);

    void UpdateView();
    void FillFavorites();
    void FillRecent();
    // The change monitor's refresh: the Start Menu scanned again, then the lists and the search's
    // Start Menu.
    void RefreshAfterChange();


protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The window's own timer; the foreground watch has its own id.
    static constexpr UINT_PTR tmrDelayInit = 1;

    // MainForm.cpp
    // False when a part of the window could not be made: the window is then not created.
    [[nodiscard]] bool FormCreate();
    void FormDestroy();
    void tmrDelayInitTimer();
    // All Programs shows the new tree: what waited for it follows (the rest of a change refresh, the
    // icons of the delayed start).
    void AllProgramsFilled();
    // A pin toggled now, or once no popup menu is open on a row any more.
    void TogglePinOrHold(const std::wstring& path);
    // The last popup menu on a row has closed: the work that waited for it.
    void RunHeldWork();

    // MenuVisibility.cpp
    // A tick of the foreground watch: the menu hides once the user has turned to another window.
    void ForegroundWatchTick();
    // The hooks' toggle: shows the hidden menu, or hides the shown one while keeping its view.
    void ToggleMenu();
    void StopPanning();
    // Notes the window in front, to give it the foreground back when the menu hides; never one of
    // this program's own windows.
    void RememberForegroundWindow() noexcept;
    [[nodiscard]] static bool IsOwnWindow(HWND window) noexcept;
    // Escape and the toggle's hide: the remembered window gets the foreground, or the taskbar when
    // that window is gone.
    void GiveForegroundBack() noexcept;

    // LeftColumn.cpp
    [[nodiscard]] bool CreateControls();
    void WireEvents();
    [[nodiscard]] TLayoutInput LayoutInput() const;
    void LayOutControls();
    void SetViewVisibility();
    void PaintWindow(HDC dc);
    void SwitchView(TViewMode view);
    void LeaveSearchView();
    // The side strip's captions: the system's own Start screen, and the vendor's home page.
    void OpenStartScreen();
    void OpenHomePage();

    // RightColumn.cpp
    void FillRightColumn();
    void SizeRightColumn();
    void RightColumnFollowUp(TRightMenuFollowUp followUp);

    TMenuSeams seams;

    // What the views share: the search corpus, the rows' icons (whose worker also builds the corpus,
    // so it is declared after it), the hold of the lists while a popup menu is open, and a row's drag.
    TSearchCorpus searchCorpus;
    TIconCache iconCache;
    TPopupHold popups;
    TRowDrag rowDrag;

    // The left column.
    TViewMode ViewMode = TViewMode::Default;
    TFavoritesView favorites{iconCache, popups, rowDrag};
    TRecentView recent{iconCache, popups, rowDrag};
    TAllProgramsView allPrograms{iconCache, popups};
    TSearchView search{iconCache, popups, searchCorpus};
    TAllProgramsButton btnAllPrograms;
    TSideStrip sideStrip;

    // The right column and its power menu.
    TRightMenu pnlRight;
    TPowerMenu powerMenu;

    UniqueFont font;
    UniqueFont largerFont;
    UniqueFont placeholderFont;

    // What waits for the scan under way: the delayed start's icons, a change refresh's other steps.
    bool delayedStartPending = false;
    bool refreshPending = false;
    bool threadsLeftRunning_ = false;
    // The work held while a popup menu is open on a row.
    struct THeldWork {
        std::vector<std::wstring> pins;
        bool refresh = false;
    } held;

    // The stores call back into the window while it lives.
    std::optional<CatalogViewRegistration> catalogViews;
    // Favorites changed by another process reach the lists through this watch. Declared after the
    // registration, so that it goes first.
    std::unique_ptr<TFavoritesWatch> favoritesWatch;

    // The program's own record that the window is shown; a minimised window counts as hidden.
    bool Shown = false;
    // A show or hide is under way. Showing and hiding make Windows talk to other threads (the taskbar
    // holding the start button, the window given the foreground), and a message sent to the menu from
    // another thread is served inside that wait; a request that comes then waits for its turn.
    bool changingVisibility = false;
    // The window that had the foreground when the menu was last shown or placed, given the foreground
    // back when Escape or the toggle hides the menu.
    HWND PreviousForegroundWindow = nullptr;
    int MenuTop = 0;
    int MenuLeft = 0;
    TaskbarEdge taskbarEdge = TaskbarEdge::None;
    TForegroundWatch foregroundWatch;
};

} // namespace halvex
