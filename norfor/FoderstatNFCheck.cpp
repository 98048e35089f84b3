// One-day feeding checks: the evaluation of the whole check (category 0) and
// of each animal category, and the run over all six under a progress window.

#include "norfor/FoderstatNF.h"
#include "norfor/FoderstatNFSupport.h"

#include "CommonSql/DbHost.h"
#include "CommonSql/ExtUtils.h"
#include "platform/core/Exceptions.h"

using namespace Qt::StringLiterals;
using namespace foderstat;

// Works out a one-day feeding check: it reads the check's head, animal groups, feeds and result
// rows, turns the groups that have animals and feed into an animal document and per-head
// ingredients, sends them to the component and writes the answer back. RunFeedingCheck loads the
// parameter list once and then calls CalcFeedingCheck for category 0, the whole check, and for 1
// to 5. The two share OfcParams, Messages and checkErrors_, which the run resets before the first
// category. CalcOk and MissingNote gather what is lacking, and the refusal that names it comes
// after the groups have been gone through.
bool TFoderstatNF::CalcFeedingCheck(int checkId, int category, int checkKind)
{
    // A single calculation starts with an empty message list and its own parameter list. In batch
    // mode both belong to the caller: clearing them here would drop the messages of the categories
    // already run.
    if (!BatchMode) {
        Messages.clear();
        checkErrors_ = 0;
        if (checkKind == 0 || checkKind == 1)
            LoadOfcParameters(checkKind == 0 ? 14 : 18);
    }
    ExtraLimitParams.clear();
    MissingNote.clear();
    CalcOk = true;
    calcKind_ = 0;
    checkKind_ = checkKind;
    std::unique_ptr<TUniTable> efk, efkk, efkf, efkfk;
    bool done = false;
    // The lambda looks at the pointers when it is called, so an early exit hands over the tables
    // opened so far and null for the others. It has to run before each return and before the
    // rethrow.
    auto finish = [&] { endCalculation({efk.get(), efkk.get(), efkf.get(), efkfk.get()}); };
    try {
        const QVariantList id{checkId};
        efk = herdTable(u"BESEFK"_s, u"IDEFK"_s, u"IDEFK = ?"_s, id);
        efkk = herdTable(u"BESEFKK"_s, u"IDEFKTYP"_s, u"IDEFK = ?"_s, id);
        efkf = herdTable(u"BESEFKF"_s, u"PRIMARY"_s, u"IDEFK = ?"_s, id);
        efkfk = herdTable(u"BESEFKFK"_s, u"PARAMID"_s, u"IDEFK = ?"_s, id);
        AnimalGroups.Load();
        openClones(true);
        efk->First();
        if (efk->Eof()) {
            finish();
            return false;
        }
        // 3. lactating animals of a cow check
        lactatingAnimals_ = 0;
        // Counted before the category filter is set, so lactatingAnimals_ covers the whole check
        // even when a single category is evaluated.
        for (efkk->First(); !efkk->Eof(); efkk->Next()) {
            const int k = intOf(*efkk, u"IDEFKTYP"_s);
            if (k == 1 || k == 3)
                lactatingAnimals_ += num(*efkk, u"ANDJUR"_s);
        }
        // 4. the categories evaluated
        if (category > 0)
            filterFirst(*efkk, u"IDEFKTYP = "_s + QString::number(category));
        double animals = 0;
        for (efkk->First(); !efkk->Eof(); efkk->Next())
            animals += num(*efkk, u"ANDJUR"_s);
        // A category without animals ends quietly with false: no message and no error count, so a
        // run over the six categories is not marked as failed by it.
        if (animals == 0) {
            finish();
            return false;
        }
        // 5. alternative and settings
        selectAlternative(intOf(*efk, u"IDFSTGRP"_s));
        readCalcSettings();
        // 6. documents
        if (CalcOk) {
            if (!PrepareAnimalDataset() || !PrepareRationDataset()) {
                finish();
                return false;
            }
        }
        // 7. the animals and their feeds
        rationRow_ = efk.get();
        for (efkk->First(); !efkk->Eof(); efkk->Next()) {
            if (num(*efkk, u"ANDJUR"_s) <= 0)
                continue;
            const int k = intOf(*efkk, u"IDEFKTYP"_s);
            if (k < 1 || k > 5)
                continue;
            const QString consumption = nf("VIKONS", k);
            // the milking cows of a cow check are evaluated with the milk they produce: a check
            // whose milk produced could not be worked out (a delivery without its delivery
            // index, say) is not evaluated as if they gave none
            if (intOf(*efk, u"KDEFKTYP"_s) == 0 && (k == 1 || k == 3) && !isSet(*efk, u"VIPRODMJK"_s)) {
                CalcOk = false;
                AddMissingNote(u", producerad mjölk"_s);
                continue;
            }
            if (efkf->IsEmpty()) {
                CalcOk = false;
                AddMissingNote(u", foder i foderstatsalternativ: "_s + QString::number(CurrentAlternative));
                continue;
            }
            bool fed = false;
            for (efkf->First(); !efkf->Eof() && !fed; efkf->Next())
                fed = num(*efkf, consumption) > 0;
            // An unfed group leaves a note but does not clear CalcOk, so the other groups are
            // still evaluated. When no group is left, the empty AnimalTable leads to the refusal
            // in step 8, and this note supplies its text.
            if (!fed) {
                AddMissingNote(u", fodermängder"_s);
                continue;
            }
            if (!AddFeedingCheckAnimal(*efkk))
                continue;
            const double head = num(*efkk, u"ANDJUR"_s);
            for (efkf->First(); !efkf->Eof(); efkf->Next()) {
                if (num(*efkf, consumption) <= 0)
                    continue;
                const int feedId = HerdFeedStuffIdOf(efkf->FieldByName(u"IDFODNR"_s).AsString());
                if (feedId == -1)
                    continue;
                // The consumption is the whole group's, while the component gets dry matter per
                // animal: 500 with a dry matter factor of 0.4 and 20 animals gives 500 * 0.4 / 20
                // = 10. DmFactor is not told which feed it concerns, so it must follow the
                // HerdFeedStuffIdOf call for the same feed.
                WorkTable->Append();
                WorkTable->FieldByName(u"FeedStuffID"_s).SetAsInteger(feedId);
                WorkTable->FieldByName(u"AnimalID"_s).SetAsString(QString::number(k));
                WorkTable->FieldByName(u"Amount"_s).SetAsFloat(num(*efkf, consumption) * DmFactor(true) / head);
                WorkTable->Post();
            }
        }
        // 8. anything to evaluate
        if (CalcOk && AnimalTable->IsEmpty())
            CalcOk = false;
        if (CalcOk && OfcParams.isEmpty()) {
            AddMissingNote(u", resultatmått"_s);
            CalcOk = false;
        }
        // 9. refused
        if (!CalcOk) {
            const QString text = u"Beräkning kan inte utföras då "_s + missingList() + u" saknas!"_s;
            if (!BatchMode)
                infoBox(text);
            else if (!Messages.contains(text))
                Messages << text;
            finish();
            return false;
        }
        // 10. the inputs on file
        const QString animalXml = animalDocumentXml();
        const QString rationXml = EmptyRationDataset.Document().WriteXML();
        dumpXml(u"ofcan_"_s + QString::number(category) + u".xml"_s, animalXml);
        dumpXml(u"ofcra_"_s + QString::number(category) + u".xml"_s, rationXml);
        // 11. the component
        bool answered = true;
        try {
            EmptyRationDataset.XML = XmlClient->CalculateFeedingCheck(LoginId(), HerdId(), animalXml, rationXml,
                                                                      OfcParams, QDateTime::currentDateTime());
        } catch (...) {
            // The method goes on after a failed call, so that step 12 still empties the old values
            // and no earlier result is left standing as if it were new. The count makes
            // RunFeedingCheck return false.
            answered = false;
            ++checkErrors_;
            infoBox(u"Fel vid beräkning! "_s + componentErrorText(std::current_exception()));
        }
        EmptyRationDataset.GetData(false);
        dumpXml(u"ofcres_"_s + QString::number(category) + u".xml"_s, EmptyRationDataset.XML);
        HerdFeeds->SetIndexFieldNames(u"FeedStuffID"_s);
        // 12. the category's old values
        const QString valueField = category == 0 ? u"FKVARDE"_s : nf("FKVARDE", category);
        // Only the field of the evaluated category is emptied, since the same rows carry the
        // values of the other categories. The limits belong to category 0 and are left alone by 1
        // to 5.
        for (efkfk->First(); !efkfk->Eof(); efkfk->Next()) {
            efkfk->Edit();
            efkfk->FieldByName(valueField).Clear();
            if (category == 0) {
                efkfk->FieldByName(u"MINVARDE"_s).Clear();
                efkfk->FieldByName(u"MAXVARDE"_s).Clear();
            }
            efkfk->Post();
        }
        // 13. the results
        TDNDataSetTable *values = answered ? EmptyRationDataset.GetTable(u"OFCParameterValue"_s) : nullptr;
        // With no answer, or an answer without this table, values is null and the loop body is
        // skipped.
        for (values ? values->First() : void(); values && !values->Eof(); values->Next()) {
            const QString param = values->FieldByName(u"OFCParameterID"_s).AsString();
            const int position = OfcParams.indexOf(param);
            if (position < 0)
                continue;
            const int decimals = decimalsOf(param, true);
            // A row that exists keeps its number. A new one is numbered by its place in OfcParams,
            // so the first parameter, at index 0, gets 1.
            if (efkfk->Locate(u"PARAMID"_s, param)) {
                efkfk->Edit();
            } else {
                efkfk->Append();
                efkfk->FieldByName(u"IDEFK"_s).SetAsInteger(checkId);
                efkfk->FieldByName(u"IDRADNR"_s).SetAsInteger(position + 1);
                efkfk->FieldByName(u"PARAMID"_s).SetAsString(param);
            }
            const TField &value = values->FieldByName(u"Value"_s);
            // A result without a usable value leaves the field empty, as step 12 made it, instead
            // of storing 0.
            if (HasNorForValue(value))
                efkfk->FieldByName(valueField).SetAsFloat(RoundToDecimals(decimals, value.AsFloat()));
            if (category == 0) {
                const TField &mn = values->FieldByName(u"MinRecommendation"_s);
                const TField &mx = values->FieldByName(u"MaxRecommendation"_s);
                if (HasNorForValue(mn))
                    efkfk->FieldByName(u"MINVARDE"_s).SetAsFloat(RoundToDecimals(decimals, mn.AsFloat()));
                if (HasNorForValue(mx))
                    efkfk->FieldByName(u"MAXVARDE"_s).SetAsFloat(RoundToDecimals(decimals, mx.AsFloat()));
            }
            efkfk->Post();
        }
        done = answered;
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return done;
}

// Returns true when at least one category was evaluated, no message was collected and no component
// call failed. Six categories without animals therefore give false even though nothing went wrong.
bool TFoderstatNF::RunFeedingCheck(int checkId, int checkKind)
{
    Messages.clear();
    checkErrors_ = 0;
    bool evaluated = false;
    runBatch(u"Beräknar endagars utfodringskontroll"_s, u"Beräknar resultatmått..."_s,
             u"Felmeddelanden från beräkningen!"_s, [&](TDbProgress *progress) {
                 // Emptied first because a checkKind other than 0 or 1 loads nothing. The list
                 // then stays empty and each category that reaches step 8 is refused for lack of
                 // result parameters, rather than using those of an earlier run.
                 OfcParams.clear();
                 if (checkKind == 0 || checkKind == 1)
                     LoadOfcParameters(checkKind == 0 ? 14 : 18);
                 if (progress) {
                     progress->SetMax(6);
                     progress->Show();
                 }
                 for (int category = 0; category <= 5; ++category) {
                     if (progress)
                         progress->StepIt();
                     // A category that fails does not stop the ones after it.
                     if (CalcFeedingCheck(checkId, category, checkKind))
                         evaluated = true;
                 }
             });
    return evaluated && Messages.isEmpty() && checkErrors_ == 0;
}
