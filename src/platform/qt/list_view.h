#pragma once

#include <QAbstractListModel>
#include <QAccessible>
#include <QListView>
#include <vector>

#include "platform/form.h"
#include "platform/qt/entry_store.h"

namespace platform {

// The entries themselves, held as UTF-16 text; the view asks only for the rows it paints.
class EntryListModel : public QAbstractListModel {
 public:
  int rowCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  int count() const { return static_cast<int>(entries_.size()); }
  std::u16string_view entry(int row) const { return entries_[static_cast<size_t>(row)]; }
  const EntryStore& entries() const { return entries_; }
  void append(const std::vector<std::u16string>& entries);
  void remove(int row);

 private:
  EntryStore entries_;
};

// A single-selection list box. Its click is a change of the selected entry made by the
// user, with the mouse or the keyboard; the release that ends a double-click is not a
// further click.
//
// Every row is one line of the same height, so the view places rows by arithmetic instead of
// the list view's own layout, which visits every row each time the list changes: adding or
// removing one entry costs the same in a list of a million as in a list of ten.
class EntryListView : public QListView, public ListBox {
 public:
  explicit EntryListView(QWidget* parent);

  int count() const override;
  std::u16string item(int index) const override;
  void forEachItem(const std::function<void(std::u16string_view)>& visit) const override;
  void addItem(std::u16string text) override;
  void addItems(std::vector<std::u16string> texts) override;
  void removeItem(int index) override;
  int selectedIndex() const override;
  void onClick(EventHandler handler) override;
  void onDoubleClick(EventHandler handler) override;

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;
  void doItemsLayout() override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  void fire(const EventHandler& handler);
  int rowHeight() const;
  int firstShownRow() const;
  int rowsShown() const;  // rows that fit whole in the viewport, at least one
  int rowAt(int y) const;
  void catchUp() const;
  void announce(QAccessible::Event event, const QModelIndex& index);

  EntryListModel model_;
  mutable int rowHeight_ = 0;  // 0 until measured
  EventHandler clickHandler_;
  EventHandler doubleClickHandler_;
  int pressedRow_ = -1;
  bool releaseEndsDoubleClick_ = false;
};

}  // namespace platform
