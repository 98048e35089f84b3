#pragma once
// The animal side of the model: the animal parameters read and checked into a
// profile, and the requirements and intake capacity derived from it.

#include "norforplan/engine/EngineTypes.h"

namespace norforplan::engine {

enum class AnimalKind { Cow = 1, Heifer = 2, Bull = 3, Steer = 4 };

struct AnimalProfile {
    QString id;
    AnimalKind kind = AnimalKind::Cow;
    double liveWeight = 0;      // kg
    double matureWeight = 0;    // kg
    bool looseHousing = true;
    double count = 1;           // animal_count
    // Cows.
    bool dry = false;
    double milk = 0;            // kg milk/day
    double fat = 0;             // g/kg
    double protein = 0;         // g/kg
    double ecm = 0;             // kg/day
    int lactation = 2;
    double daysInMilk = 0;
    double gestationDay = 0;
    double cowGain = 0;         // kg/day: first-calver growth plus body-condition change
    double appetite = 1.0;      // forage appetite as a factor
    // Young stock.
    double dailyGain = 0;       // kg/day (target)
    // Income per unit of product, kronor: per kg ECM for cows, per kg live-weight
    // gain for young stock; 0 when no price was given.
    double incomePerUnit = 0;

    bool isCow() const { return kind == AnimalKind::Cow; }
};

// Reads and checks one animal's parameters. Throws EngineError (parameter
// value kind) for an unknown animal type, a missing mandatory parameter or an
// impossible value.
AnimalProfile readAnimal(const AnimalInput &input);

struct Requirements {
    double nelMaintenance = 0, nelMilk = 0, nelGestation = 0, nelGain = 0;
    double aatMaintenance = 0, aatMilk = 0, aatGestation = 0, aatGain = 0;
    double nel() const { return nelMaintenance + nelMilk + nelGestation + nelGain; }
    double aat() const { return aatMaintenance + aatMilk + aatGestation + aatGain; }
    double nelBesidesMilk() const { return nel() - nelMilk; }
    double aatBesidesMilk() const { return aat() - aatMilk; }
    double aatPerKgEcm = 0;          // cows: AAT for one more kg ECM
    double intakeCapacity = 0;       // fill units per day
    double retainedProtein = 0;      // g/day (growth, gestation ignored)
    double retainedPhosphorus = 0;   // g/day
};

Requirements requirementsOf(const AnimalProfile &animal);

// Dietary mineral requirement (g/day) at a dry-matter intake.
double mineralRequirement(const AnimalProfile &animal, const constants::MineralConstants &m, double dmi);

// Young stock: NEL and AAT (besides maintenance and gestation) needed for a
// daily gain (kg), and the gain that an amount of NEL or AAT supports.
double youngNelForGain(const AnimalProfile &animal, double gain);
double youngAatForGain(const AnimalProfile &animal, double gain);
double youngGainFromNel(const AnimalProfile &animal, double nelAvailable);
double youngGainFromAat(const AnimalProfile &animal, double aatAvailable);

// Energy (MJ NEL) of a kg of live-weight change of a cow (gain or loss).
double cowNelPerKgChange(double nelSurplus);

} // namespace norforplan::engine
