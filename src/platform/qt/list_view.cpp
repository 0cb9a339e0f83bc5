#include "platform/qt/list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <iterator>

#include "platform/qt/qt_text.h"

namespace platform {

int EntryListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

// Far more than a row of the list box can show. The view lays out the whole text of a row to
// measure and paint it, which for a line of millions of characters stalls the window.
constexpr qsizetype kShownCharacters = 4096;

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count()) return {};
  return entry(index.row()).left(kShownCharacters);
}

void EntryListModel::append(std::vector<QString> entries) {
  if (entries.empty()) return;
  beginInsertRows({}, count(), count() + static_cast<int>(entries.size()) - 1);
  entries_.insert(entries_.end(), std::make_move_iterator(entries.begin()),
                  std::make_move_iterator(entries.end()));
  endInsertRows();
}

void EntryListModel::remove(int row) {
  beginRemoveRows({}, row, row);
  entries_.erase(entries_.begin() + row);
  endRemoveRows();
}

EntryListView::EntryListView(QWidget* parent) : QListView(parent) {
  setModel(&model_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Every row is one line of text: the view need not measure a million of them.
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideNone);
}

int EntryListView::count() const { return model_.count(); }

std::u16string EntryListView::item(int index) const {
  if (index < 0 || index >= count()) return {};
  return FromQString(model_.entry(index));
}

void EntryListView::addItem(std::u16string text) {
  std::vector<std::u16string> texts;
  texts.push_back(std::move(text));
  addItems(std::move(texts));
}

void EntryListView::addItems(std::vector<std::u16string> texts) {
  std::vector<QString> entries;
  entries.reserve(texts.size());
  for (auto& text : texts) {
    entries.push_back(ToQString(text));
    std::u16string().swap(text);  // keep one copy of a huge list in memory, not two
  }
  model_.append(std::move(entries));
}

void EntryListView::removeItem(int index) {
  if (index < 0 || index >= count()) return;
  model_.remove(index);
  selectionModel()->clear();
}

int EntryListView::selectedIndex() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

void EntryListView::onClick(EventHandler handler) { clickHandler_ = std::move(handler); }

void EntryListView::onDoubleClick(EventHandler handler) {
  doubleClickHandler_ = std::move(handler);
}

void EntryListView::mousePressEvent(QMouseEvent* event) {
  QListView::mousePressEvent(event);
  pressedRow_ = indexAt(event->position().toPoint()).row();
}

void EntryListView::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  const bool endsDoubleClick = releaseEndsDoubleClick_;
  releaseEndsDoubleClick_ = false;
  const int releasedRow = indexAt(event->position().toPoint()).row();
  if (event->button() != Qt::LeftButton || endsDoubleClick) return;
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
  if (selectedIndex() != before) fire(clickHandler_);
}

void EntryListView::fire(const EventHandler& handler) {
  if (handler) handler();
}

}  // namespace platform
