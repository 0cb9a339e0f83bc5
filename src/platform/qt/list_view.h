#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <vector>

#include "platform/form.h"

namespace platform {

// The entries themselves; the view only asks for the rows it paints, so a list of a
// million entries opens, grows and shrinks without touching the others.
class EntryListModel : public QAbstractListModel {
 public:
  int rowCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  int count() const { return static_cast<int>(entries_.size()); }
  const QString& entry(int row) const { return entries_[static_cast<size_t>(row)]; }
  void append(std::vector<QString> entries);
  void remove(int row);

 private:
  std::vector<QString> entries_;
};

// A single-selection list box. Its click is a change of the selected entry made by the
// user, with the mouse or the keyboard; the release that ends a double-click is not a
// further click.
class EntryListView : public QListView, public ListBox {
 public:
  explicit EntryListView(QWidget* parent);

  int count() const override;
  std::u16string item(int index) const override;
  void addItem(std::u16string text) override;
  void addItems(std::vector<std::u16string> texts) override;
  void removeItem(int index) override;
  int selectedIndex() const override;
  void onClick(EventHandler handler) override;
  void onDoubleClick(EventHandler handler) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void fire(const EventHandler& handler);

  EntryListModel model_;
  EventHandler clickHandler_;
  EventHandler doubleClickHandler_;
  int pressedRow_ = -1;
  bool releaseEndsDoubleClick_ = false;
};

}  // namespace platform
