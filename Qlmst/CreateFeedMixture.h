#pragma once
// A herd feed mixture made from one level of a ration: every feed with a
// positive amount at the level becomes an ingredient of the new mixture's
// recipe, its amount turned into kg dry matter (amount x DM / 1000, DM in g
// per kg from the herd feedstuff list). The mixture itself is created in the
// NorFor database through the data module (NewMixtureFromRecipe).
//
// The type-ration window uses it for its current column and level, the
// young-stock window for its current interval: the caller passes the feed rows
// (in their order) and the amount field of the level. The user names the
// mixture in the add-mixture dialog ("Lägg till foderblandning") limited to a
// new mixture; tests may put an asker of their own in its place.

#include "CommonSql/SqlDataSets.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TDNDataSetTable;
class TNorForData;

namespace qlmst {

struct TNewMixtureChoice {
    int FeedCode = 0;
    QString Name;
    int FeedTypeId = 0;
    bool AllowNewBatch = false;   // in: the dialog's new-batch choice stays available
    bool NewBatch = false;        // out: the user chose a new batch of a mixture
};
// Shows the add-mixture dialog with only "Ny &blandning" choosable; false on Cancel.
using TNewMixtureAsker = std::function<bool(QWidget *owner, TNewMixtureChoice &choice)>;
// Replaces the dialog (tests); an empty asker puts the dialog back.
void SetNewMixtureAsker(TNewMixtureAsker asker);
const TNewMixtureAsker &NewMixtureAsker();

// Appends one "Ingredient" row per feed row whose amount is above 0: the
// feed's NorFor number and DM from herdFeedStuffs (looked up by
// FormattedFeedStuffID = IDFODNR), the amount in kg DM (empty when DM is not
// above 0), MixOrder counting from 1. A feed missing from the list is named in
// `missing` and left out. The number of ingredients.
int AppendRecipeIngredients(TDNDataSetTable &ingredients, TDataSet &feedRows, const QString &amountField,
                            TClientDataSet &herdFeedStuffs, QStringList &missing);

// The whole command: the empty recipe from the component, the dialog, the
// ingredients, the new mixture. False when nothing was created (cancelled,
// an empty schema, a schema without "Ingredient", a refused creation; the
// last two are told the user).
// With allowNewBatch the dialog also offers a new batch of a mixture, which is
// refused with "Kopiering orimligt val !" (a ration level is no batch).
bool CreateFeedMixtureFromLevel(TNorForData &norFor, TDataSet &feedRows, const QString &amountField,
                                QWidget *owner = nullptr, bool allowNewBatch = false);

} // namespace qlmst
