#pragma once

#include "catalog/CatalogViews.h"
#include "catalog/FavoritesWatch.h"
#include "catalog/StartMenuItems.h"
#include "menu/IconCache.h"
#include "menu/Layout.h"
#include "menu/MenuSeams.h"
#include "menu/RightMenu.h"
#include "menu/TreeList.h"
#include "platform/Handles.h"
#include "platform/Window.h"
#include "resources/Pictures.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvex {

// The menu window "THalvexForm": the resident process's main window. It shows itself beside the
// taskbar, hides itself again as soon as the user turns to another window, and answers the private
// messages of the hook thread and of "/pin" processes.
//
// The window is made of components: four tree lists in the left column, the right column, and the
// buttons. Each reports what the user did as named events, which CreateControls wires to the
// handlers below, named after the control and the event.
//
//   MainForm.cpp            creation and destruction, the window's messages
//   MenuVisibility.cpp      show, hide, placement, the foreground watch
//   LeftColumn.cpp          the left column's controls, the views, the side strip, window-level keys
//   FavoritesAndRecent.cpp  the favorites and recent lists, and dragging rows between them
//   AllPrograms.cpp         the All Programs tree
//   RightColumn.cpp         the right column's places, user picture and width
//   PowerMenu.cpp           the shutdown button and the power menu
//   SearchView.cpp          the search box, typing anywhere, and the search results
//   Icons.cpp               the rows' icons: the cache's image lists, its warm-up and hand-over
class TMainForm final : public Window {
public:
    static constexpr int DefaultWidth = 401;
    static constexpr int DefaultHeight = 523;

    explicit TMainForm(TMenuSeams given = {}) : seams(given)
    {
        if (seams.power)
            shutdown.emplace(*seams.power);
    }

    // Creates the native window and starts the menu's pieces; the window stays hidden. False when
    // Windows refused to create it.
    [[nodiscard]] bool CreateMenuWindow() noexcept;

    // The start of the resident process: a plain show at the place found at creation, or ("/startup")
    // hidden and minimised until the user opens the menu.
    void ShowAtStart();
    void HideAtStart();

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
    // Fills All Programs from a scanned tree, which becomes the current one. A large tree is filled
    // over several messages; AllProgramsFilled follows the last.
    void FillAllPrograms(std::unique_ptr<TStartMenuList> tree);
    // The change monitor's refresh: the Start Menu scanned again, then the lists and the search's
    // Start Menu.
    void RefreshAfterChange();

    // Brings a window to the front and gives it the foreground.
    static void ForceForegroundWindow(HWND window) noexcept;
    // Applies a show command through the window placement; false (and nothing changed) when the
    // placement cannot be had or its normal rectangle is under 50 pixels high.
    static bool SetWindowShowState(HWND window, UINT showCommand) noexcept;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    enum TimerId : UINT_PTR { tmrDelayInit = 1, tmrForegroundChecker = 2, tmrSearchDelay = 3 };

    // MainForm.cpp
    // False when a part of the window could not be made: the window is then not created.
    [[nodiscard]] bool FormCreate();
    void FormDestroy();
    void tmrDelayInitTimer();
    // A scan of the Start Menu has ended: All Programs is filled, and what waited for it follows (the
    // rest of a change refresh, the icons of the delayed start).
    // Starts a scan of the Start Menu, whose end StartMenuScanned handles.
    void ScanStartMenu();
    void StartMenuScanned();
    // All Programs shows the new tree: what waited for it follows (the rest of a change refresh, the
    // icons of the delayed start).
    void AllProgramsFilled();
    // WM_PIN_PATH from a "/pin" process: wParam is a global atom holding the path.
    void PinPathFromAtom(WPARAM atomNumber);
    // A pin toggled now, or once no popup menu is open on a row any more.
    void TogglePinOrHold(const std::wstring& path);
    // Shows a row's popup menu. Its modal loop serves messages: whatever would refill a list
    // meanwhile (a pin from another process, a change of the favorites or of the Start Menu, the next
    // slice of All Programs) waits until the popup has closed, so that no row goes from under it.
    void WithPopupOpen(const std::function<void()>& show);
    void RunHeldWork();

    // MenuVisibility.cpp
    void tmrForegroundCheckerTimer();
    void StartForegroundWatch();
    void StopForegroundWatch();
    void ToggleMenu();
    void StopPanning();
    // Notes the window in front, to give it the foreground back when the menu hides; never one of
    // this program's own windows.
    void RememberForegroundWindow() noexcept;
    [[nodiscard]] static bool IsOwnWindow(HWND window) noexcept;
    // Escape and the toggle's hide: the remembered window gets the foreground, or the taskbar when
    // that window is gone.
    void GiveForegroundBack() noexcept;
    // Gives memory back between uses, so that the resident process stays small while it waits.
    static void TrimWorkingSet() noexcept;

    // LeftColumn.cpp
    [[nodiscard]] bool CreateControls();
    void WireEvents();
    // Visible and enabled on a visible window.
    [[nodiscard]] static bool CanTakeFocus(HWND control) noexcept;
    // Ctrl+Shift held with Enter or a click runs the program as administrator.
    [[nodiscard]] static TLaunchVerb VerbOfActivation() noexcept;
    [[nodiscard]] TLayoutInput LayoutInput() const;
    // The favorite rows the window's height counts on the primary monitor as it is now.
    [[nodiscard]] int CountedFavoritesRows() const;
    void LayOutControls();
    void SetViewVisibility();
    void PaintWindow(HDC dc);
    void DrawAllProgramsButton(const DRAWITEMSTRUCT& item);
    void SideStripMouseDown(POINT client);
    void SideStripMouseUp(POINT client);
    [[nodiscard]] bool OverSideStripPicture(POINT client) const;
    void btnAllProgramsClick();
    void imgWin8MenuClick();
    void imgLabelClick();

    // FavoritesAndRecent.cpp
    void vstFavoritesNodeClick(const TNodeClick& click);
    void vstFavoritesKeyDown(WORD key);
    void vstFavoritesDragDrop(TTreeList& source, HTREEITEM dragged, POINT screen);
    void vstFavoritesGetPopupMenu(HTREEITEM row, POINT screen);
    std::wstring vstFavoritesGetText(const TNodeData& node) const;
    int vstFavoritesGetImageIndex(const TNodeData& node);
    void vstRecentNodeClick(const TNodeClick& click);
    void vstRecentKeyDown(WORD key);
    void vstRecentDragDrop(TTreeList& source, HTREEITEM dragged, POINT screen);
    void vstRecentGetPopupMenu(HTREEITEM row, POINT screen);
    std::wstring vstRecentGetText(const TNodeData& node) const;
    int vstRecentGetImageIndex(const TNodeData& node);
    // Drag and drop between the favorites and recent lists; the window holds the capture meanwhile.
    void BeginRowDrag(TTreeList& source, HTREEITEM row);
    void EndRowDrag(POINT screen);
    void CancelRowDrag();
    void ForgetDraggedRow(const TTreeList& list, HTREEITEM row);

    // RightColumn.cpp
    void FillRightColumn();
    void SizeRightColumn();
    void LoadAccountPicture();
    void lvRightMenuSelectItem(const TRightMenuItem& entry);
    void imgAvatarClick();

    // SearchView.cpp
    void edtSearchEnter();
    void edtSearchKeyDown(WPARAM key);
    void edtSearchKeyUp();
    void edtSearchChange();
    void ArmSearchDelay();
    // The menu's own text in the box (the placeholder, or none), which starts no search.
    void SetSearchText(const wchar_t* text);
    void LeaveSearchPlaceholderState();
    // Typing anywhere: a letter or digit moves the focus into the search box, where it is to be typed.
    // True when it did.
    bool TypeIntoSearchBox(WPARAM key);
    void tmrSearchDelayTimer();
    static LRESULT CALLBACK SearchBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                          DWORD_PTR data) noexcept;
    void FillSearchResults();
    // This pass's header row for a source, made on first use; null for a source outside 1 to 5.
    HTREEITEM GetSearchGroup(int source);
    void SearchCorpusReady();
    void LeaveSearchView();
    void btnCancelSearchClick();
    [[nodiscard]] bool InSearchPlaceholderState() const;
    void vstSearchNodeClick(const TNodeClick& click);
    void vstSearchKeyDown(WORD key);
    void vstSearchGetPopupMenu(HTREEITEM row, POINT screen);
    std::wstring vstSearchGetText(const TNodeData& node) const;
    int vstSearchGetImageIndex(const TNodeData& node);

    // PowerMenu.cpp
    void pbShutdownMouseDown(const TRightMenu::TShutdownPress& press);
    // Makes the power menu as it shows now: Sleep and Hibernate only where Windows allows them.
    [[nodiscard]] UniqueMenu pmShutdownPopup();
    void Switchuser1Click();
    void Signout1Click();
    void Lock1Click();
    void Restart1Click();
    void Sleep1Click();
    void Hibernate1Click();
    void Closeprogram1Click();

    // Icons.cpp
    void CreateIconCache();
    // The favorites' and recent rows' icons, extracted before the menu first opens.
    void WarmUpIcons();
    // The worker's results for one request: stored, and the requesting row repainted.
    void IconsExtracted(const TIconCache::TIconHandOver& handOver);
    // A row's index in the big or the small images: from the cache, or a placeholder while the
    // cache asks the worker for it.
    int BigIconOf(TTreeList& list, const TNodeData& node, const std::wstring& path);
    int SmallIconOf(TTreeList& list, const TNodeData& node, const std::wstring& path, const std::wstring& key,
                    const SharedIdList& idList);

    // AllPrograms.cpp
    void vstStartMenuNodeClick(const TNodeClick& click);
    void vstStartMenuKeyDown(WORD key);
    void vstStartMenuGetPopupMenu(HTREEITEM row, POINT screen);
    std::wstring vstStartMenuGetText(const TNodeData& node) const;
    int vstStartMenuGetImageIndex(const TNodeData& node);
    // Asks for the icons of All Programs' top-level rows before the user first opens it, a slice at a
    // time in posted messages, so that the menu keeps answering meanwhile.
    void PreloadStartMenuIcons();
    void ContinuePreloadingIcons();
    void ContinueAllProgramsFill();

    TMenuSeams seams;
    // The power actions, when the program gave the window a power seam.
    std::optional<TShutdown> shutdown;

    // The left column.
    TViewMode ViewMode = TViewMode::Default;
    TTreeList vstFavorites;
    TTreeList vstRecent;
    TTreeList vstStartMenu;
    TTreeList vstSearch;
    HWND btnAllPrograms = nullptr;
    HWND edtSearch = nullptr;
    HWND btnCancelSearch = nullptr;
    // The search box's text colour: the grey of the placeholder, or the window text's once the user
    // types. The placeholder state is told by this colour, not by the text.
    COLORREF searchTextColour = ::GetSysColor(COLOR_GRAYTEXT);
    // The search delay is armed by changes of the box's text and key releases in it; arming it again
    // does not restart it.
    bool searchDelayArmed = false;
    // The menu itself is setting the box's text (SetSearchText).
    bool settingSearchText = false;
    // The text whose results the search view shows.
    std::wstring shownQuery;
    // A search pass is running; a tick that comes meanwhile waits for a later one.
    bool SearchBusy = false;
    // A query came before the search corpus was built; it is answered when the corpus is ready.
    bool searchWaitsForCorpus = false;
    // This pass's header rows, per source.
    HTREEITEM searchGroups[SearchSourceCount] = {};
    TSearchCorpus searchCorpus;
    // The rows' icons; its worker also builds the search corpus, so it is declared after it.
    TIconCache iconCache;
    int favoritesRows = 0;
    // The side strip's two pictures; where they stand comes from the layout.
    Picture imgWin8MenuPicture;
    Picture imgLabelPicture;
    // The All Programs / Back button's glyphs: pointing left (Back) and right (All Programs).
    Picture imgArrow1;
    Picture imgArrow2;
    // The side-strip picture on which the left button went down: a click is a press and a release
    // on the same picture.
    enum class SideStripPicture { None, Win8Menu, Label } pressedSideStripPicture = SideStripPicture::None;
    // Counts the fills of the All Programs tree, so that a walk over its rows notices a refill.
    unsigned startMenuGeneration = 0;
    TStartMenuScan startMenuScan;
    // A fill of All Programs under way, slice by slice.
    struct TAllProgramsFill {
        struct Level {
            const TStartMenuList* entries;
            size_t next;
            HTREEITEM parent;
        };
        bool active = false;
        std::vector<HTREEITEM> oldRows;    // top-level rows still to go, the last one first
        std::vector<Level> pending;        // where the adding goes on, depth first
        // Trees whose entries rows may still refer to; released once those rows are gone.
        std::vector<std::unique_ptr<TStartMenuList>> retiredTrees;
    } allProgramsFill;
    // The icon preload under way: the next top-level row, in the rows of this Start Menu generation.
    struct {
        HTREEITEM next = nullptr;
        unsigned generation = 0;
    } iconPreload;
    // What waits for the scan under way: the delayed start's icons, a change refresh's other steps.
    bool delayedStartPending = false;
    bool refreshPending = false;
    bool threadsLeftRunning_ = false;
    // Popup menus open on rows, and the work held until they have closed.
    int popupsOpen = 0;
    struct THeldWork {
        std::vector<std::wstring> pins;
        bool refresh = false;
        bool scanned = false;
        bool fill = false;
    } held;

    // The right column.
    TRightMenu pnlRight;

    // A row drag: the list it started from and the row dragged, while it is on.
    TTreeList* dragSource = nullptr;
    HTREEITEM draggedRow = nullptr;

    UniqueFont font;
    UniqueFont largerFont;
    UniqueFont placeholderFont;

    // The stores call back into the window while it lives.
    std::optional<CatalogViewRegistration> catalogViews;
    // Favorites changed by another process reach the lists through this watch. Declared after the
    // registration, so that it goes first.
    std::unique_ptr<TFavoritesWatch> favoritesWatch;

    // The program's own record that the window is shown; a minimised window counts as hidden.
    bool Shown = false;
    // A show or hide is under way. Showing and hiding make Windows talk to other threads (the taskbar
    // holding the start button, the window given the foreground), and a message sent to the menu from
    // another thread is served inside that wait; a toggle that comes then waits for its turn.
    bool changingVisibility = false;
    // The window that had the foreground when the menu was last shown or placed, given the foreground
    // back when Escape or the toggle hides the menu.
    HWND PreviousForegroundWindow = nullptr;
    int MenuTop = 0;
    int MenuLeft = 0;
    TaskbarEdge taskbarEdge = TaskbarEdge::None;
    // The watch's period: 500 ms until it has hidden the menu once, then 1000 ms for the first tick
    // after a show and 100 ms after that.
    UINT foregroundCheckerInterval = 500;
    bool foregroundCheckerEnabled = false;
};

} // namespace halvex
