#pragma once
// A list widget in which, while it has entries, exactly one is selected: the
// user can move the selection (mouse, arrow keys) but not take it away.
// QAbstractItemView's single selection lets Ctrl+click and Ctrl+Space
// deselect the selected entry, and a click beside the entries clear the
// selection; here those leave it as it is. Changes made by
// code (clear, setCurrentRow) are not restricted.

#include <QListWidget>

class SingleSelectionList : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
};
