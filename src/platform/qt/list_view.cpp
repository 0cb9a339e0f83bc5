/*
 * Holds list entries in a model and shows them in a single-selection view that places rows by
 * arithmetic instead of laying each one out. The vertical scroll bar's value is the first row
 * shown, and each position, hit test and scroll is worked out from it and one measured row height.
 * Mouse presses, releases and double-clicks, together with keyboard moves, are turned into the
 * click and double-click handlers. Changes of the current and selected rows are passed to
 * assistive tools by row number.
 */
#include "platform/qt/list_view.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "platform/qt/qt_text.h"

namespace platform {

int EntryListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent has no children.
  return parent.isValid() ? 0 : count();
}

// Far more than a row of the list box can show. The view lays out the whole text of a row to
// measure and paint it, which for a line of millions of characters stalls the window.
constexpr std::size_t kShownCharacters = 4096;

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
  // Only display text is given; any other role, or a row past the end, gets an empty value.
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count()) return {};
  // A row of 10000 characters shows its first 4096; a shorter one is returned whole.
  return ToQString(entry(index.row()).substr(0, kShownCharacters));
}

void EntryListModel::append(const std::vector<std::u16string>& entries) {
  if (entries.empty()) return;
  // Appending 3 entries to 5 announces rows 5 to 7; an empty batch returns early because it would
  // announce rows 5 to 4.
  beginInsertRows({}, count(), count() + static_cast<int>(entries.size()) - 1);
  for (const std::u16string& entry : entries) entries_.append(entry);
  endInsertRows();
}

void EntryListModel::remove(int row) {
  // The row must be in range; removeItem checks this before calling.
  beginRemoveRows({}, row, row);
  entries_.erase(static_cast<size_t>(row));
  endRemoveRows();
}

EntryListView::EntryListView(QWidget* parent) : QListView(parent) {
  setModel(&model_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Equal row sizes match the arithmetic placement below.
  setUniformItemSizes(true);
  // Rows are as wide as the viewport and are never scrolled sideways.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideNone);
}

int EntryListView::count() const { return model_.count(); }

std::u16string EntryListView::item(int index) const {
  // An index out of range gives an empty string.
  if (index < 0 || index >= count()) return {};
  return std::u16string(model_.entry(index));
}

void EntryListView::forEachItem(const std::function<void(std::u16string_view)>& visit) const {
  model_.entries().forEach(visit);
}

void EntryListView::addItem(std::u16string text) {
  std::vector<std::u16string> texts;
  texts.push_back(std::move(text));
  // A single item goes through the batch path, so it is inserted with one notification.
  addItems(std::move(texts));
}

void EntryListView::addItems(std::vector<std::u16string> texts) { model_.append(texts); }

void EntryListView::removeItem(int index) {
  if (index < 0 || index >= count()) return;
  model_.remove(index);
  // The selection is cleared whichever row was removed, so selectedIndex returns -1 afterwards.
  selectionModel()->clear();
}

int EntryListView::selectedIndex() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  // Single selection leaves at most one index; none gives -1.
  return selected.isEmpty() ? -1 : selected.first().row();
}

void EntryListView::onClick(EventHandler handler) { clickHandler_ = std::move(handler); }

void EntryListView::onDoubleClick(EventHandler handler) {
  doubleClickHandler_ = std::move(handler);
}

void EntryListView::mousePressEvent(QMouseEvent* event) {
  QListView::mousePressEvent(event);
  // Pressing outside every row records -1, which can never match a released row.
  pressedRow_ = indexAt(event->position().toPoint()).row();
}

void EntryListView::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  // The flag is cleared on every release, so only the single release after a double-click is
  // skipped.
  const bool endsDoubleClick = releaseEndsDoubleClick_;
  releaseEndsDoubleClick_ = false;
  const int releasedRow = indexAt(event->position().toPoint()).row();
  if (event->button() != Qt::LeftButton || endsDoubleClick) return;
  // Pressing on one row and releasing on another fires nothing.
  if (releasedRow >= 0 && releasedRow == pressedRow_) fire(clickHandler_);
}

void EntryListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  releaseEndsDoubleClick_ = true;
  fire(doubleClickHandler_);
}

void EntryListView::keyPressEvent(QKeyEvent* event) {
  const int before = selectedIndex();
  QListView::keyPressEvent(event);
  // Down from row 2 to row 3 fires a click; Down on the last row changes nothing and fires none.
  if (selectedIndex() != before) fire(clickHandler_);
}

void EntryListView::fire(const EventHandler& handler) {
  if (handler) handler();
}

// --- Rows placed by arithmetic; the vertical scroll bar counts rows -----------------------

int EntryListView::firstShownRow() const { return verticalScrollBar()->value(); }

// The list view measures the first row for all when every row has the same size; so does
// this, again after each change of the list.
int EntryListView::rowHeight() const {
  // Measured lazily and measured again after doItemsLayout resets it; an empty list reports a
  // height of 1.
  if (rowHeight_ == 0 && count() > 0) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex first = model_.index(0, 0);
    // The floor of 1 prevents division by zero in rowsShown and rowAt.
    rowHeight_ = std::max(1, itemDelegateForIndex(first)->sizeHint(option, first).height());
  }
  return std::max(1, rowHeight_);
}

// A 100-pixel viewport with 16-pixel rows shows 6 whole rows.
int EntryListView::rowsShown() const { return std::max(1, viewport()->height() / rowHeight()); }

// With rows of 16 pixels and row 10 first, y = 40 falls on row 12.
int EntryListView::rowAt(int y) const { return firstShownRow() + y / rowHeight(); }

// Where the list view would lay out every row, this only takes in the new row count.
void EntryListView::doItemsLayout() {
  // Resetting the height makes the next rowHeight call measure the first row again.
  rowHeight_ = 0;
  // NOLINTNEXTLINE(bugprone-parent-virtual-call): past the list view's own, on purpose
  QAbstractItemView::doItemsLayout();
}

// A change of the list lays it out only once events run; places asked for before that
// must already count the change, as the list view's own do.
void EntryListView::catchUp() const {
  // Runs a pending layout now; executeDelayedItemsLayout is not const, hence the cast.
  const_cast<EntryListView*>(this)->executeDelayedItemsLayout();
}

void EntryListView::updateGeometries() {
  QScrollBar* bar = verticalScrollBar();
  // With 100 rows and 6 shown the range is 0 to 94, and the last value shows rows 94 to 99.
  bar->setRange(0, std::max(0, count() - rowsShown()));
  bar->setPageStep(rowsShown());
  bar->setSingleStep(1);
  horizontalScrollBar()->setRange(0, 0);
  // NOLINTNEXTLINE(bugprone-parent-virtual-call): past the list view's own, on purpose
  QAbstractItemView::updateGeometries();
}

// Painting reads the scroll bar's value, so a repaint is all that scrolling needs.
void EntryListView::scrollContentsBy(int, int) { viewport()->update(); }

int EntryListView::horizontalOffset() const { return 0; }

int EntryListView::verticalOffset() const { return firstShownRow() * rowHeight(); }

QRect EntryListView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != &model_) return {};
  catchUp();
  // Rows above the first shown get negative tops.
  return {0, (index.row() - firstShownRow()) * rowHeight(), viewport()->width(), rowHeight()};
}

QModelIndex EntryListView::indexAt(const QPoint& point) const {
  catchUp();
  // Points left of, right of or above the viewport hit no row.
  if (point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width()) return {};
  const int row = rowAt(point.y());
  // Points below the last row hit nothing.
  return row < count() ? model_.index(row, 0) : QModelIndex();
}

void EntryListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  catchUp();
  const int row = index.row();
  const int first = firstShownRow();
  const int shown = rowsShown();
  switch (hint) {
    case PositionAtTop:
      // The scroll bar keeps values inside its range, so a target past either end stops there:
      // PositionAtBottom on row 2 with 6 shown asks for -3 and gets 0.
      verticalScrollBar()->setValue(row);
      break;
    case PositionAtBottom:
      verticalScrollBar()->setValue(row - shown + 1);
      break;
    case PositionAtCenter:
      verticalScrollBar()->setValue(row - shown / 2);
      break;
    case EnsureVisible:
      if (row < first) verticalScrollBar()->setValue(row);
      // With row 10 first and 6 shown, row 17 sets the value to 12, showing rows 12 to 17.
      if (row >= first + shown) verticalScrollBar()->setValue(row - shown + 1);
      break;
  }
}

QModelIndex EntryListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  if (count() == 0) return {};
  const QModelIndex current = currentIndex();
  // With no current row, any move lands on the first row.
  if (!current.isValid()) return model_.index(0, 0);
  int row = current.row();
  switch (action) {
    case MoveUp:
    case MovePrevious:
      --row;
      break;
    case MoveDown:
    case MoveNext:
      ++row;
      break;
    case MovePageUp:
      row -= rowsShown();
      break;
    case MovePageDown:
      row += rowsShown();
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = count() - 1;
      break;
    case MoveLeft:
    case MoveRight:
      break;
  }
  // Page Up from row 3 with 6 shown gives -3, which is clamped to row 0.
  return model_.index(std::clamp(row, 0, count() - 1), 0);
}

void EntryListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  const QRect rows = rect.normalized();
  // The rectangle is turned into a span of rows, and a top above the viewport counts as row 0.
  const int first = std::max(0, rowAt(std::max(0, rows.top())));
  const int last = std::min(count() - 1, rowAt(rows.bottom()));
  QItemSelection selection;
  // A rectangle wholly above the viewport, or below the last row, yields an empty selection that
  // is still passed on with the command.
  if (rows.bottom() >= 0 && first <= last) {
    selection.select(model_.index(first, 0), model_.index(last, 0));
  }
  selectionModel()->select(selection, command);
}

QRegion EntryListView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  for (const QItemSelectionRange& range : selection) {
    const QRect top = visualRect(model_.index(range.top(), 0));
    const QRect bottom = visualRect(model_.index(range.bottom(), 0));
    // One rectangle from the range's top row to its bottom row, cut to the viewport.
    region += top.united(bottom).intersected(viewport()->rect());
  }
  return region;
}

// Paints the rows in sight the way the list view does.
void EntryListView::paintEvent(QPaintEvent*) {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QStyle::State viewState = option.state;
  const QModelIndex current = currentIndex();
  // The focus mark is drawn only while the view or its viewport holds focus.
  const bool focused = (hasFocus() || viewport()->hasFocus()) && current.isValid();
  const QModelIndex hovered =
      viewport()->underMouse() ? indexAt(viewport()->mapFromGlobal(QCursor::pos())) : QModelIndex();
  QPainter painter(viewport());
  // One row past the whole rows is drawn for the partly shown row at the bottom.
  const int end = std::min(count(), firstShownRow() + rowsShown() + 1);
  for (int row = firstShownRow(); row < end; ++row) {
    const QModelIndex index = model_.index(row, 0);
    option.rect = visualRect(index);
    // Flags are set per row, so each row starts again from the view's own state.
    option.state = viewState;
    if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
    if (focused && index == current) option.state |= QStyle::State_HasFocus;
    option.state.setFlag(QStyle::State_MouseOver, index == hovered);
    // An enabled view paints its rows in the active colours even when its window is not active.
    if (viewState & QStyle::State_Enabled) option.palette.setCurrentColorGroup(QPalette::Normal);
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
}

// The list view names the entry by its place in its own layout, which this view leaves
// empty; screen readers are told the row instead.
void EntryListView::announce(QAccessible::Event event, const QModelIndex& index) {
  // Nothing is sent while no assistive tool is listening.
  if (!QAccessible::isActive() || !index.isValid()) return;
  QAccessibleEvent accessibleEvent(this, event);
  // The child number is the row.
  accessibleEvent.setChild(index.row());
  QAccessible::updateAccessibility(&accessibleEvent);
}

void EntryListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The current row is announced as focused only while the view has focus.
  if (hasFocus()) announce(QAccessible::Focus, current);
  // NOLINTNEXTLINE(bugprone-parent-virtual-call): past the list view's own, on purpose
  QAbstractItemView::currentChanged(current, previous);
}

void EntryListView::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
  // Only the first index of each change is told; an empty change gives an invalid index, which
  // announce ignores.
  announce(QAccessible::SelectionAdd, selected.indexes().value(0));
  announce(QAccessible::SelectionRemove, deselected.indexes().value(0));
  // NOLINTNEXTLINE(bugprone-parent-virtual-call): past the list view's own, on purpose
  QAbstractItemView::selectionChanged(selected, deselected);
}

}  // namespace platform
