// SPDX-License-Identifier: MIT
#include "ui/speciesdialog.h"

#include "core/failure.h"
#include "core/fileinput.h"
#include "core/numbers.h"
#include "ui/controlfactory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <charconv>
#include <optional>

namespace quillow {
namespace {

using Json = nlohmann::json;

// What the cells' messages call the table.
constexpr std::string_view kSource = "Options → Species";

// Edits a species table in a grid and hands it back as text that the table's own reader has
// accepted. The cells are the working state: showTable writes a parsed table into them through
// addRow, and table() goes the other way, with rowJson turning each row into JSON and
// readSpeciesTable checking the whole. accept, settings and saveTable read the cells through
// table(), so they share one set of rules. mPath travels beside the cells, because image paths are
// resolved against its folder. accept, loadTable and saveTable show a Failure through mDialogs and
// leave the dialog open.
struct ColumnInfo {
    const char* header;
    const char* tip;
};

// Indexed by SpeciesDialog::Column, so the entries must stand in the enum's order; the headers
// also name the column in a cell's message. A column added to the enum without an entry here would
// still compile, with null texts. The blank values quoted for sizes and slopes repeat those in
// rowJson, so change both together.
constexpr ColumnInfo kColumns[SpeciesDialog::ColumnCount] = {
    {"Name", "The object's exact name"},
    {"Weight", "Its share: 2 against 1 gives twice as many"},
    {"Low Size", "As Tree Low Size reads; blank: 0.5"},
    {"High Size", "As Tree High Size reads; blank: 2"},
    {"Altitude From", "Only on ground this high or higher; blank in both: anywhere"},
    {"Altitude To", "Only on ground this high or lower; blank in both: anywhere"},
    {"Slope From", "Only on slopes of this many degrees or more; blank: 0"},
    {"Slope To", "Only on slopes of this many degrees or less; blank: 90"},
    {"Radius", "Its room: no other object stands closer; blank: none"},
    {"Density", "A grey image (white grows, black does not), beside the table's file"},
    {"Clumps Size", "Gathers it in groves about this wide; blank: none"},
    {"Clumps Contrast", "0: no groves, 1: nothing between them; blank: 1"},
};

// The shortest text that reads back as the same number.
QString numberText(double value) {
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the buffer holds any value. to_chars writes no terminator, hence the length taken from
    // `end`: 0.5 gives 3.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer));
}

// The name cells offer the scene file's objects and take any other name typed.
class NameDelegate : public QStyledItemDelegate {
  public:
    NameDelegate(QStringList names, QObject* parent)
        : QStyledItemDelegate(parent), mNames(std::move(names)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("nameChoice"));
        box->setEditable(true);
        // Without this, pressing Enter would add the typed text to the editor's list.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(mNames);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // The cast holds because createEditor returns a QComboBox. As the box is editable,
        // setCurrentText also keeps a name that is not in the list.
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

  private:
    QStringList mNames;
};

// Reads one row's cells into the table file's keys, naming the row and column of a cell
// that holds no number.
class RowReader {
  public:
    // The name is kept as it stands in the cell, spaces included, while text() trims. It is read
    // first so that the messages can quote it.
    RowReader(const QTableWidget& table, int row) : mTable(table), mRow(row) {
        mName = cell(SpeciesDialog::Name).toStdString();
    }

    std::string text(int column) const { return cell(column).trimmed().toStdString(); }
    const std::string& name() const { return mName; }

    // The cell's number; none when it is blank.
    std::optional<double> number(int column) const {
        // Trimmed first, so a cell of spaces counts as blank and gives none instead of an error.
        // What blank means is left to the caller.
        const std::string typed = text(column);
        if (typed.empty()) return std::nullopt;
        double value = 0;
        try {
            value = toDouble(typed);
        } catch (const Failure&) {
            fail(column, quoteForMessage(typed) + " is not a number");
        }
        return value;
    }

    [[noreturn]] void fail(int column, const std::string& reason) const {
        fail("column \"" + std::string(kColumns[column].header) + "\"", reason);
    }
    // Rows are counted from 1 for the user, so mRow 2 is reported as row 3. The name is added only
    // when the cell has one; the number alone still finds a nameless row.
    [[noreturn]] void fail(const std::string& where, const std::string& reason) const {
        std::string message =
            "The species table " + quoteForMessage(kSource) + ", row " + std::to_string(mRow + 1);
        if (!mName.empty()) message += " (" + quoteForMessage(mName) + ")";
        throw ConversionError(message + ", " + where + ": " + reason + ".");
    }

  private:
    QString cell(int column) const {
        // item() is null for a cell that was never given an item; such a cell reads as blank.
        const QTableWidgetItem* item = mTable.item(mRow, column);
        return item ? item->text() : QString();
    }

    const QTableWidget& mTable;
    int mRow;
    std::string mName;
};

// A blank cell leaves its key out, so that readSpeciesTable decides what a missing name, weight or
// radius means. Only the two-number keys for sizes and slopes have a blank half filled in here.
Json rowJson(const QTableWidget& table, int row) {
    using C = SpeciesDialog::Column;
    const RowReader cells(table, row);
    Json out = Json::object();
    if (!cells.name().empty()) out["name"] = cells.name();
    if (const auto weight = cells.number(C::Weight)) out["weight"] = *weight;
    const auto low = cells.number(C::LowSize);
    const auto high = cells.number(C::HighSize);
    // One size is enough to write the pair: Low Size 1 with a blank High Size gives [1, 2]. With
    // both blank the key is left out.
    if (low || high) out["scale"] = {low.value_or(0.5), high.value_or(2.0)};
    const auto altitudeLow = cells.number(C::AltitudeLow);
    const auto altitudeHigh = cells.number(C::AltitudeHigh);
    // Heights have no natural end to fill in, as slopes have with 0 and 90, so one height alone is
    // refused. Past this test altitudeHigh is set whenever altitudeLow is, which the next line
    // relies on when it dereferences both.
    if (altitudeLow.has_value() != altitudeHigh.has_value())
        cells.fail("columns \"Altitude From\" and \"Altitude To\"",
                   "give both heights, or leave both blank for any height");
    if (altitudeLow) out["altitude"] = {*altitudeLow, *altitudeHigh};
    const auto slopeLow = cells.number(C::SlopeLow);
    const auto slopeHigh = cells.number(C::SlopeHigh);
    // Slope To 30 alone gives [0, 30]; Slope From 20 alone gives [20, 90].
    if (slopeLow || slopeHigh) out["slope"] = {slopeLow.value_or(0.0), slopeHigh.value_or(90.0)};
    if (const auto radius = cells.number(C::Radius)) out["radius"] = *radius;
    if (const std::string density = cells.text(C::Density); !density.empty())
        out["density"] = density;
    const auto clumpSize = cells.number(C::ClumpSize);
    const auto clumpContrast = cells.number(C::ClumpContrast);
    // Either cell writes the key, holding just the half that was given; the reader decides what
    // the other half is.
    if (clumpSize || clumpContrast) {
        Json clumps = Json::object();
        if (clumpSize) clumps["size"] = *clumpSize;
        if (clumpContrast) clumps["contrast"] = *clumpContrast;
        out["clumps"] = std::move(clumps);
    }
    return out;
}

QPushButton* makeButton(const char* name, const QString& caption) {
    auto* button = new QPushButton(caption);
    button->setObjectName(QLatin1String(name));
    // A push button in a QDialog is auto-default, so Enter in the dialog could press one of these,
    // such as Remove.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// `dialogs` and `files` are kept as references and must outlive the dialog. The stored rows are
// shown near the end, once mTable and its columns exist, because showTable works through addRow.
SpeciesDialog::SpeciesDialog(PlacementScope scope, const SpeciesSettings& settings,
                             std::vector<std::string> names, Dialogs& dialogs, FileWriter& files,
                             QWidget* parent)
    : QDialog(parent),
      mScope(scope),
      mNames(std::move(names)),
      mDialogs(dialogs),
      mFiles(files),
      mPath(settings.path) {
    setObjectName(QStringLiteral("SpeciesDialog"));
    setWindowTitle(QStringLiteral("Species"));

    mOn =
        new QCheckBox(QStringLiteral("&Use species: runs draw these objects in place of the "
                                     "object list, each by its own rules"));
    mOn->setObjectName(QStringLiteral("speciesOn"));
    mOn->setChecked(settings.on);

    mTable = new QTableWidget(0, ColumnCount);
    mTable->setObjectName(QStringLiteral("speciesTable"));
    mTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTable->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < ColumnCount; ++c) {
        auto* header = new QTableWidgetItem(QLatin1String(kColumns[c].header));
        header->setToolTip(QLatin1String(kColumns[c].tip));
        mTable->setHorizontalHeaderItem(c, header);
    }
    // Sets the mode of every column, so it has to come before the two calls for single columns,
    // which it would undo.
    mTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Names and image paths are the long texts: they take the room there is.
    mTable->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    mTable->horizontalHeader()->setSectionResizeMode(Density, QHeaderView::Stretch);
    QStringList offered;
    for (const std::string& name : mNames) offered << toQString(name);
    // A view does not take ownership of its delegate; the parent mTable is what deletes it.
    mTable->setItemDelegateForColumn(Name, new NameDelegate(offered, mTable));
    mTable->setMinimumWidth(900);

    auto* add = makeButton("addRow", QStringLiteral("&Add"));
    auto* remove = makeButton("removeRow", QStringLiteral("&Remove"));
    auto* up = makeButton("moveUp", QStringLiteral("Move U&p"));
    auto* down = makeButton("moveDown", QStringLiteral("Move Do&wn"));
    auto* fromScene = makeButton("fromScene", QStringLiteral("Add the &File's Objects"));
    fromScene->setEnabled(!mNames.empty());
    fromScene->setToolTip(QStringLiteral("A row for each object of the open scene file"));
    auto* load = makeButton("loadTable", QStringLiteral("&Load…"));
    auto* save = makeButton("saveTable", QStringLiteral("&Save…"));
    connect(add, &QPushButton::clicked, this, &SpeciesDialog::addRow);
    connect(remove, &QPushButton::clicked, this, &SpeciesDialog::removeRow);
    connect(up, &QPushButton::clicked, this, [this] { moveRow(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveRow(1); });
    connect(fromScene, &QPushButton::clicked, this, &SpeciesDialog::fromSceneFile);
    connect(load, &QPushButton::clicked, this, &SpeciesDialog::loadTable);
    connect(save, &QPushButton::clicked, this, &SpeciesDialog::saveTable);
    auto* rowButtons = new QHBoxLayout;
    for (QPushButton* b : {add, remove, up, down, fromScene}) rowButtons->addWidget(b);
    rowButtons->addStretch(1);
    rowButtons->addWidget(load);
    rowButtons->addWidget(save);

    mFile = new QLabel;
    mFile->setObjectName(QStringLiteral("tableFile"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &SpeciesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SpeciesDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mOn);
    layout->addWidget(mTable, 1);
    layout->addLayout(rowButtons);
    layout->addWidget(mFile);
    layout->addWidget(buttons);

    if (!settings.table.isEmpty()) {
        try {
            showTable(readSpeciesTable(settings.table.toStdString(), kSource));
        } catch (const Failure&) {
            // SpeciesSettings::load keeps only tables that read.
        }
    }
    showPath();
}

SpeciesSettings SpeciesDialog::settings() const {
    SpeciesSettings s;
    s.on = mOn->isChecked();
    s.path = mPath;
    // With no rows the text stays empty, which SpeciesSettings::load takes as no table. Otherwise
    // table() throws on a bad cell, so call this after accept has passed the same cells.
    if (mTable->rowCount() > 0) s.table = toQString(writeSpeciesTable(table()));
    return s;
}

SpeciesTable SpeciesDialog::table() const {
    Json rows = Json::array();
    // The rows' order in the grid becomes their order in the table. rowJson throws at the first
    // cell that holds no number, before the reader sees anything.
    for (int r = 0; r < mTable->rowCount(); ++r) rows.push_back(rowJson(*mTable, r));
    // Each inner list is a pair that starts with a string, which nlohmann::json reads as key and
    // value, so root becomes an object and not an array.
    const Json root = {{"version", kSpeciesTableVersion}, {"species", std::move(rows)}};
    // Through the file's own reader, so that the cells are held to the file's rules and
    // their messages.
    return readSpeciesTable(root.dump(), kSource);
}

void SpeciesDialog::showTable(const SpeciesTable& table) {
    mTable->setRowCount(0);
    for (const Species& s : table.rows) {
        // addRow gives every cell of the new row an item, which `put` needs, along with a default
        // name, weight and sizes that are overwritten below. Cells of a rule the species lacks
        // stay blank, and rowJson reads them back as no rule.
        addRow();
        const int r = mTable->rowCount() - 1;
        const auto put = [&](int column, const QString& text) {
            mTable->item(r, column)->setText(text);
        };
        put(Name, toQString(s.name));
        put(Weight, numberText(s.weight));
        put(LowSize, numberText(s.lowSize));
        put(HighSize, numberText(s.highSize));
        if (s.altitude) {
            put(AltitudeLow, numberText(s.altitude->low));
            put(AltitudeHigh, numberText(s.altitude->high));
        }
        if (s.slope) {
            put(SlopeLow, numberText(s.slope->low));
            put(SlopeHigh, numberText(s.slope->high));
        }
        // A radius of 0 is shown as a blank cell, for which rowJson writes no key.
        put(Radius, s.radius > 0 ? numberText(s.radius) : QString());
        put(Density, s.density ? toQString(*s.density) : QString());
        if (s.clumps) {
            put(ClumpSize, numberText(s.clumps->size));
            put(ClumpContrast, numberText(s.clumps->contrast));
        }
    }
    if (mTable->rowCount() > 0) mTable->selectRow(0);
}

// The dialog closes only when every check has passed. An empty table passes only with the box
// clear. Rows must read even then, because settings() parses them again after OK; their images are
// loaded only when the box is checked.
void SpeciesDialog::accept() {
    try {
        if (mTable->rowCount() == 0) {
            if (mOn->isChecked())
                throw IndexError(fieldPrefix("Use species") +
                                 "the table has no rows; add one, or turn it off.");
        } else {
            const SpeciesTable checked = table();
            // The images too, as a run would read them, while the user can still mend a path.
            // A "painted" row takes the map window's layer at the run; any layer passes here.
            static const DensityLayer kAnyLayer;
            // Called for its Failure alone; the loaded table is dropped. In field scope no layer
            // is passed, so a painted row is refused here just as the run would refuse it.
            if (mOn->isChecked())
                speciesForRun(writeSpeciesTable(checked), mPath.toStdString(), mScope,
                              mScope == PlacementScope::Map ? &kAnyLayer : nullptr);
        }
    } catch (const Failure& failure) {
        mDialogs.showFailure(failure.what());
        return;
    }
    QDialog::accept();
}

void SpeciesDialog::addRow() {
    const int r = mTable->rowCount();
    mTable->insertRow(r);
    // namesRow, showTable and fromSceneFile use item() without a null test, so every cell needs an
    // item. This must also precede the search below: the new row is already counted, and namesRow
    // looks at its name cell too.
    for (int c = 0; c < ColumnCount; ++c) mTable->setItem(r, c, new QTableWidgetItem);
    // The first of the file's objects no row names yet; else the list's first name.
    QString name = QStringLiteral("object01");
    // With mNames ash, oak, elm and a row for ash, the new row is named oak. If the list is empty
    // or each of its names has a row, "object01" stays.
    for (const std::string& offered : mNames) {
        const QString candidate = toQString(offered);
        if (!namesRow(candidate)) {
            name = candidate;
            break;
        }
    }
    mTable->item(r, Name)->setText(name);
    mTable->item(r, Weight)->setText(QStringLiteral("1"));
    mTable->item(r, LowSize)->setText(QStringLiteral("0.5"));
    mTable->item(r, HighSize)->setText(QStringLiteral("2"));
    mTable->selectRow(r);
}

bool SpeciesDialog::namesRow(const QString& name) const {
    // The match is exact: case and spaces count, so "Oak" does not cover "oak".
    for (int r = 0; r < mTable->rowCount(); ++r)
        if (mTable->item(r, Name)->text() == name) return true;
    return false;
}

void SpeciesDialog::removeRow() {
    // -1 when the table has no current cell; there is then nothing to remove.
    const int r = mTable->currentRow();
    if (r < 0) return;
    mTable->removeRow(r);
    // Selects the row that moved into the gap, or the new last one: removing row 2 of rows 0 to 2
    // leaves two rows, and min(2, 1) selects row 1.
    if (mTable->rowCount() > 0) mTable->selectRow(std::min(r, mTable->rowCount() - 1));
}

void SpeciesDialog::moveRow(int by) {
    const int from = mTable->currentRow();
    const int to = from + by;
    // `from` needs its own test: with no current row it is -1, and moving down would give `to` =
    // 0, which looks valid. The other tests stop the first row going up and the last going down.
    if (from < 0 || to < 0 || to >= mTable->rowCount()) return;
    for (int c = 0; c < ColumnCount; ++c) {
        // takeItem hands the item over to the caller. Both are taken before either is set, because
        // setItem deletes an item still in the cell.
        QTableWidgetItem* a = mTable->takeItem(from, c);
        QTableWidgetItem* b = mTable->takeItem(to, c);
        mTable->setItem(from, c, b);
        mTable->setItem(to, c, a);
    }
    mTable->selectRow(to);
}

void SpeciesDialog::fromSceneFile() {
    for (const std::string& name : mNames) {
        // Skipping names that have a row means a second click adds nothing, and a name listed
        // twice gets one row. With ash, oak, elm and a row for oak, rows for ash and elm are
        // added.
        if (namesRow(toQString(name))) continue;
        addRow();
        // addRow appends, so the new row is the last one; its name is set here without relying on
        // the one addRow picked.
        mTable->item(mTable->rowCount() - 1, Name)->setText(toQString(name));
    }
}

void SpeciesDialog::loadTable() {
    const std::string path =
        mDialogs.promptText("The species table to load: the complete path of its JSON file.",
                            "Load Species", mPath.toStdString());
    if (path.empty()) return;
    try {
        const std::string what = "The species table " + quoteForMessage(path, kShownPathCharacters);
        // The file is read and parsed before showTable clears a row, so a Failure from either
        // leaves the cells and mPath as they were.
        showTable(readSpeciesTable(readInputFile(path, what).bytes, path));
    } catch (const Failure& failure) {
        mDialogs.showFailure(failure.what());
        return;
    }
    mPath = QString::fromStdString(path);
    showPath();
}

void SpeciesDialog::saveTable() {
    try {
        // The cells are read before the path is asked for, so a bad cell is reported at once and
        // nothing is written.
        const std::string text = writeSpeciesTable(table());
        const std::string path =
            mDialogs.promptText("Save the species table: the complete path of its JSON file.",
                                "Save Species", mPath.toStdString());
        if (path.empty()) return;
        mFiles.writeFile(path, text);
        // Set only after the write succeeded. From here on relative image paths are read against
        // the new file's folder, while the cells keep their text. The window's settings take the
        // path only on OK.
        mPath = QString::fromStdString(path);
    } catch (const Failure& failure) {
        mDialogs.showFailure(failure.what());
        return;
    }
    showPath();
}

// Must follow every change of mPath, as the label does not update by itself. Only the file's name
// is shown, not its folder.
void SpeciesDialog::showPath() {
    mFile->setText(
        mPath.isEmpty()
            ? QStringLiteral("Not from a file: image paths are read as they stand.")
            : QStringLiteral("File: %1 (image paths beside it)").arg(QFileInfo(mPath).fileName()));
}

}  // namespace quillow
