#pragma once
// The rules of the recipe print conditions (rv_rappinsfb, rv_rappifbgrp)
// that need no window: the order of the four alternatives of a kind, the
// range checks of a varying dry matter, and the group grid's arithmetic
// between cows, kg per cow and kg in total.

#include <QString>
#include <QVariant>

#include <array>
#include <optional>

// The order rule: no set value after an empty one, each set value at least
// the one before (empty = 0).
bool RecipeAltOrderHolds(const std::array<int, 4> &alternatives);
// The message of a kind ("ANKOR", "VIKGTOT", "PCBLAND") when its order fails.
QString RecipeAltOrderMessage(const QString &valueName);

// The checks of one varying block whose ingredient box shows a choice, in
// their order: interval, count, range; the first failing message, or empty.
// dmText: the "TS-halt" edit's text (skipped when empty or no number).
QString VaryingDmCheck(int interval, int count, const QString &dmText);

// Kg per cow of a group: the whole-number total / cows to one decimal; empty
// when either is not above 0.
QVariant GroupKgPerCow(const QVariant &total, const QVariant &cows);
// Kg in total of a group: cows x kg per cow; empty when either is empty.
QVariant GroupTotalKg(const QVariant &cows, const QVariant &kgPerCow);
