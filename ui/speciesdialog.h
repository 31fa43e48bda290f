// SPDX-License-Identifier: MIT
#pragma once

#include "core/dialogs.h"
#include "core/filewriter.h"
#include "species/speciestable.h"
#include "ui/speciesactions.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QTableWidget;

namespace quillow {

// "Options → Species…": "Use species" and the table, one row per species (name, weight,
// sizes, and each rule off while its cells are blank), rows added, removed and moved, the
// table loaded from and saved to a JSON file. Only collects values: `settings()` after
// accept. OK reads the cells through the table's own reader, so a bad cell keeps the dialog
// open with a message naming the row and the key or column.
class SpeciesDialog : public QDialog {
    Q_OBJECT

  public:
    // The cells' columns, in order.
    enum Column {
        Name,
        Weight,
        LowSize,
        HighSize,
        AltitudeLow,
        AltitudeHigh,
        SlopeLow,
        SlopeHigh,
        Radius,
        Density,
        ClumpSize,
        ClumpContrast,
        ColumnCount
    };

    // `names`, the open scene file's objects, are offered in the name cells.
    SpeciesDialog(PlacementScope scope, const SpeciesSettings& settings,
                  std::vector<std::string> names, Dialogs& dialogs, FileWriter& files,
                  QWidget* parent = nullptr);

    SpeciesSettings settings() const;
    // The table the cells hold; a Failure naming the row and the key or column.
    SpeciesTable table() const;
    // Replaces every row with the table's.
    void showTable(const SpeciesTable& table);

    void accept() override;

  private:
    void addRow();
    void removeRow();
    void moveRow(int by);
    void fromSceneFile();
    // Whether a row holds `name` in its name cell.
    bool namesRow(const QString& name) const;
    void loadTable();
    void saveTable();
    void showPath();

    PlacementScope mScope;
    std::vector<std::string> mNames;
    Dialogs& mDialogs;
    FileWriter& mFiles;
    QString mPath;
    QCheckBox* mOn = nullptr;
    QTableWidget* mTable = nullptr;
    QLabel* mFile = nullptr;
};

}  // namespace quillow
