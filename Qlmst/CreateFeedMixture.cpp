/*
 * Turns the feed rows of one ration level into a recipe and has the data module create a mixture
 * from it. The recipe data set belongs to the data module, so a run first loads the empty schema
 * into it, then asks for name and type, and appends ingredients after the answer. The question
 * goes through a replaceable function, which lets the command run without a dialog. Cancelling
 * leaves the recipe without ingredients and creates nothing.
 */
#include "Qlmst/CreateFeedMixture.h"

#include "app/MessageDlg.h"
#include "norfor/NorForDataModule.h"
#include "norfor/xml/DNDataSet.h"
#include "norforplan/ComXmlClient.h"
#include "registers/AddFeedMixtureDlg.h"
#include "app/shell/ShellSupport.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QCursor>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

namespace {

// A local static is built at the first call, so an asker can be installed at any point of the
// program's start.
TNewMixtureAsker &installedAsker()
{
    static TNewMixtureAsker a;
    return a;
}

// "Lägg till foderblandning" limited to a new mixture.
bool askWithDialog(QWidget *owner, TNewMixtureChoice &choice)
{
    // Without a data module there is nothing to choose from, and the caller sees the same result
    // as for Cancel.
    if (!NorForData)
        return false;
    registers::TAddFeedMixtureDlg dlg(owner, *NorForData);
    dlg.SetMode(registers::TMixtureCreation::NewMixture);
    dlg.rbnCopy->setEnabled(false);
    dlg.cboFeedMixture->setEnabled(false);
    dlg.edtFeedNameCopy->setEnabled(false);
    if (shell::ExecDialog(dlg) != QDialog::Accepted)
        return false;
    choice = {dlg.GetFeedCode(), dlg.GetFeedName(), dlg.GetFeedTypeId()};
    return true;
}

const TNewMixtureAsker &asker()
{
    static const TNewMixtureAsker dialog = askWithDialog;
    // An empty std::function tests false, which brings the dialog back. Both candidates are
    // statics, so the returned reference stays valid after the call.
    return installedAsker() ? installedAsker() : dialog;
}

void info(const QString &text) { ShowMessageDlg(text, mtInformation, mbOKOnly); }

} // namespace

void SetNewMixtureAsker(TNewMixtureAsker a) { installedAsker() = std::move(a); }
const TNewMixtureAsker &NewMixtureAsker() { return asker(); }

int AppendRecipeIngredients(TDNDataSetTable &ingredients, TDataSet &feedRows, const QString &amountField,
                            TClientDataSet &herdFeedStuffs, QStringList &missing)
{
    TClientDataSet lookup;
    // Index and searches are set on the clone, not on the list the caller passed in.
    CloneClientCursor(herdFeedStuffs, lookup, false);
    lookup.SetIndexFieldNames(u"FormattedFeedStuffID"_s);
    int count = 0;
    // The loop moves the caller's own cursor, so its row is remembered and restored on the normal
    // path and on an exception alike; linked controls are switched off meanwhile.
    const platform::ds::Bookmark position = feedRows.GetBookmark();
    feedRows.DisableControls();
    try {
        for (feedRows.First(); !feedRows.Eof(); feedRows.Next()) {
            const double amount = feedRows.FieldByName(amountField).AsFloat();
            // Written as a negation so that NaN is skipped along with zero and negative amounts.
            if (!(amount > 0))
                continue;
            const QString feed = feedRows.FieldByName(u"IDFODNR"_s).AsString();
            if (!lookup.Locate(u"FormattedFeedStuffID"_s, feed)) {
                missing << feed;
                continue;
            }
            const qint64 feedStuffId = lookup.FieldByName(u"FeedStuffID"_s).AsLargeInt();
            if (feedStuffId <= 0)
                continue;
            const int dm = lookup.FieldByName(u"DM"_s).AsInteger();
            // Counted after the skips, so MixOrder has no gaps: of three feeds with the second one
            // missing, the others get 1 and 2.
            ++count;
            ingredients.Append();
            ingredients.FieldByName(u"FeedMixtureID"_s).SetAsInteger(-1);
            ingredients.FieldByName(u"FeedStuffID"_s).SetAsLargeInt(feedStuffId);
            ingredients.FieldByName(u"FormattedFeedStuffID"_s).SetAsString(feed);
            // An amount of 10 with DM 350 gives 10 x 350 / 1000 = 3.5. Without a positive DM the
            // field is left unset, which keeps an unknown dry matter apart from a real 0.
            if (dm > 0)
                ingredients.FieldByName(u"Amount"_s).SetAsFloat(amount * dm / 1000.0);
            ingredients.FieldByName(u"MixOrder"_s).SetAsInteger(count);
            ingredients.Post();
        }
    } catch (...) {
        if (!position.IsEmpty() && feedRows.BookmarkValid(position))
            feedRows.GotoBookmark(position);
        feedRows.EnableControls();
        throw;
    }
    if (!position.IsEmpty() && feedRows.BookmarkValid(position))
        feedRows.GotoBookmark(position);
    feedRows.EnableControls();
    return count;
}

bool CreateFeedMixtureFromLevel(TNorForData &norFor, TDataSet &feedRows, const QString &amountField, QWidget *owner,
                                bool allowNewBatch)
{
    // An edit still open on the feed rows has to be settled before the loop reads and moves
    // through them.
    feedRows.CheckBrowseMode();
    TDotNetDataSet &recipe = norFor.EmptyRecDataset;
    {
        platform::ui::WaitCursor wait;
        recipe.XML = norFor.NewClient()->GetEmptyDataSet(u"RecipeDataset"_s);
    }
    if (recipe.XML.trimmed().isEmpty())
        return false;
    // The table pointer belongs to the recipe data set and is used until the mixture is created,
    // so the recipe must not be loaded again in between.
    TDNDataSetTable *ingredients = recipe.GetData(true) ? recipe.GetTable(u"Ingredient"_s) : nullptr;
    if (!ingredients) {
        info(u"Misslyckades med att ladda filen EmptyRecipe.xml!"_s);
        return false;
    }
    TNewMixtureChoice choice;
    choice.AllowNewBatch = allowNewBatch;
    if (!asker()(owner, choice))
        return false;
    if (choice.NewBatch) {
        ShowMessageDlg(u"Kopiering orimligt val !"_s, mtError, mbOKOnly);
        return false;
    }
    QStringList missing;
    {
        platform::ui::WaitCursor wait;
        AppendRecipeIngredients(*ingredients, feedRows, amountField, norFor.cdsHerdFeedStuffs, missing);
    }
    // Missing feeds do not stop the command: the user gets a message per entry, and the mixture is
    // then created from the feeds that were found.
    for (const QString &feed : missing)
        info(u"Kunde ej hitta norforidentitet för fodermedel :"_s + feed);
    platform::ui::WaitCursor wait;
    if (!norFor.NewMixtureFromRecipe(choice.FeedCode, choice.FeedTypeId, recipe, choice.Name)) {
        ShowMessageDlg(u"Foderblandningen kunde inte skapas!"_s, mtError, mbOKOnly);
        return false;
    }
    return true;
}

} // namespace qlmst
