#include "app/SingleSelectionList.h"

QItemSelectionModel::SelectionFlags SingleSelectionList::selectionCommand(const QModelIndex& index,
                                                                          const QEvent* event) const
{
    const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    if (selectionMode() != SingleSelection)
        return command;
    // A click beside the entries would select "nothing" in place of the entry.
    const bool takesAway = !index.isValid() || (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle));
    return takesAway ? QItemSelectionModel::NoUpdate : command;
}
