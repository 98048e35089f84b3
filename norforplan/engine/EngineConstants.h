#pragma once
// Every constant of the feed-evaluation model, in one place, each with the
// published source it rests on. The model is a compact member of the Nordic
// family: feed values at two intake levels (8 and 20 kg dry matter) as the
// NorFor feed table gives them, a fill-unit intake model, factorial energy,
// protein and mineral requirements. Equations are written from the published
// facts; no program code of any other system was used.
//
// Main sources:
//  [NorFor] Volden, H. (ed.) 2011. NorFor - The Nordic feed evaluation system.
//           EAAP publication 130, Wageningen Academic Publishers.
//  [VanEs]  Van Es, A.J.H. 1978. Feed evaluation for ruminants I. The systems in
//           use from May 1977 onwards in the Netherlands. Livest. Prod. Sci. 5:331.
//           (NorFor takes maintenance, milk and gestation energy from the Dutch
//           system, [NorFor] ch. 9.)
//  [Sjaunja] Sjaunja, L.O. et al. 1990. A Nordic proposal for an energy corrected
//           milk (ECM) formula. ICAR, 27th session, Paris.
//  [Madsen] Madsen, J. 1985. The basis for the proposed Nordic protein evaluation
//           system for ruminants. The AAT-PBV system. Acta Agric. Scand. Suppl. 25.
//  [INRA]   Jarrige, R. (ed.) 1989 and INRA 2007, Alimentation des bovins, ovins et
//           caprins: fill units and intake capacity (the approach NorFor's fill
//           values follow, [NorFor] ch. 7).
//  [NRC00]  NRC 2000. Nutrient Requirements of Beef Cattle, 7th rev. ed.: retained
//           energy and protein of growing cattle.
//  [NRC01]  NRC 2001. Nutrient Requirements of Dairy Cattle, 7th rev. ed.:
//           factorial mineral requirements and absorption coefficients.
//  [IPCC]   IPCC 2019 Refinement, vol. 4 ch. 10: enteric methane, Tier 2
//           (methane conversion factor Ym, gross energy 18.45 MJ/kg DM,
//           55.65 MJ/kg CH4); AR6 global warming potential of methane.
//  [GB11]   Grainger, C. and Beauchemin, K.A. 2011. Can enteric methane emissions
//           from ruminants be lowered without lowering their production?
//           Anim. Feed Sci. Technol. 166-167:308 (dietary fat lowers methane).
//  [Norg]   Nørgaard, P. 1986 and [NorFor] ch. 12: chewing time per kg dry matter
//           of forages and concentrates (chewing index).
//  [MTA05]  NRC 2005. Mineral Tolerance of Animals, 2nd revised edition. National
//           Academies Press, Washington DC, doi:10.17226/11309 (maximum tolerable
//           levels of cattle, in the diet's dry matter); sodium chloride as the
//           Extension summary of the book for dairy cattle gives it ("Mineral
//           Tolerances of Animals", dairy-cattle.extension.org: 3 %).
//  [MTDA80] NRC 1980. Mineral Tolerance of Domestic Animals. National Academy of
//           Sciences, Washington DC (potassium of cattle: 3 % of dietary DM).

namespace norforplan::engine::constants {

// ---- Missing values -----------------------------------------------------
// The component's missing value: a number counts only strictly between
// -1e180 and 1e180.
inline constexpr double MissingValue = -1e180;

// ---- Milk [Sjaunja] --------------------------------------------------------
// ECM (kg) = milk x (0.25 + 0.0122 x fat g/kg + 0.0077 x protein g/kg); one kg of
// ECM carries 3.14 MJ.
inline constexpr double EcmBase = 0.25;
inline constexpr double EcmFatPerGram = 0.0122;
inline constexpr double EcmProteinPerGram = 0.0077;
inline constexpr double EcmEnergyMJ = 3.14;
// Milk composition assumed when a yield has to be expressed per kg ECM but the
// animal gives no milk (dry cows): Swedish herd averages (g/kg).
inline constexpr double DefaultMilkFat = 42.0;
inline constexpr double DefaultMilkProtein = 34.0;
// Nitrogen in milk protein: protein / 6.38; phosphorus in milk 0.9 g/kg [NRC01].
inline constexpr double MilkProteinToN = 6.38;
inline constexpr double MilkPhosphorus = 0.9;

// ---- Energy requirement, NEL (MJ/day) -----------------------------------------
// Maintenance [VanEs]: 42.4 VEM per kg metabolic weight = 0.293 MJ NEL x BW^0.75
// (1000 VEM = 6.9 MJ NEL).
inline constexpr double NelMaintenancePerKgMetabolic = 0.293;
inline constexpr double MetabolicExponent = 0.75;
// Activity allowance for loose housing, on maintenance (tied-up animals 0).
inline constexpr double LooseHousingAllowance = 0.05;
// Bulls: maintenance 15 % above heifers and steers [NRC00].
inline constexpr double BullMaintenanceFactor = 1.15;
// Milk: the energy of the milk, 3.14 MJ NEL per kg ECM [Sjaunja, NorFor].
// Gestation [VanEs]: allowances of about 3.1, 5.9 and 9.3 MJ NEL/day in the 7th,
// 8th and 9th month, fitted as a x exp(b x day) from day 150 on.
inline constexpr double GestationNelA = 0.1265;
inline constexpr double GestationNelB = 0.0164;
inline constexpr double GestationStartDay = 150.0;
inline constexpr double GestationMaxDay = 290.0;
// Live-weight gain of cows (first-calver growth, body condition) and mobilisation:
// about 25 MJ NEL per kg gained, 20 MJ NEL per kg mobilised [VanEs].
inline constexpr double CowGainNelPerKg = 25.0;
inline constexpr double CowMobilisedNelPerKg = 20.0;

// ---- Growth of young stock [NRC00] ------------------------------------------------
// Shrunk weight 0.96 x BW; equivalent weight SBW x 478 / (0.96 x mature weight);
// empty body 0.891 x equivalent shrunk weight; empty gain 0.956 x gain.
// Retained energy RE (Mcal/d) = 0.0635 x EQEBW^0.75 x EBG^1.097.
inline constexpr double ShrinkFactor = 0.96;
inline constexpr double StandardReferenceWeight = 478.0;
inline constexpr double EmptyBodyFactor = 0.891;
inline constexpr double EmptyGainFactor = 0.956;
inline constexpr double RetainedEnergyCoefficient = 0.0635;
inline constexpr double RetainedEnergyGainExponent = 1.097;
inline constexpr double McalToMJ = 4.184;
// Net energy retained turned into NEL units by kl/kf [VanEs]: kl 0.60 and kf
// about 0.435 at a metabolisability of 0.6.
inline constexpr double GrowthNelPerRetainedEnergy = 0.60 / 0.435;
// Retained protein (g/d) = SWG x (268 - 29.4 x RE / SWG) [NRC00]; efficiency of
// metabolisable protein for gain 0.834 - 0.00114 x EQSBW, at least 0.492.
inline constexpr double RetainedProteinBase = 268.0;
inline constexpr double RetainedProteinPerRE = 29.4;
inline constexpr double GainProteinEfficiencyBase = 0.834;
inline constexpr double GainProteinEfficiencySlope = 0.00114;
inline constexpr double GainProteinEfficiencyMin = 0.492;
// Dressing share of live weight for carcass prices (dairy-breed cattle).
inline constexpr double DressingShareBull = 0.52;
inline constexpr double DressingShareOther = 0.50;

// ---- Protein requirement, AAT (g/day) -------------------------------------------------
// Maintenance 2.9 g AAT per kg metabolic weight and milk protein from AAT with an
// efficiency of 0.64 [Madsen]; gestation 25 g AAT per MJ of gestation NEL;
// cow gain 150 g protein per kg at an efficiency of 0.5.
inline constexpr double AatMaintenancePerKgMetabolic = 2.9;
inline constexpr double AatMilkEfficiency = 0.64;
inline constexpr double AatPerGestationNel = 25.0;
inline constexpr double CowGainProteinPerKg = 150.0;
inline constexpr double CowGainProteinEfficiency = 0.5;
// Crude protein to nitrogen.
inline constexpr double ProteinToN = 6.25;

// ---- Feed values at the actual intake [NorFor] ----------------------------------------------
// The feed table gives NEL, AAT and PBV at 8 and 20 kg DM intake; the value at an
// intake D is the straight line through the two, D kept within these bounds.
inline constexpr double FeedValueLowIntake = 8.0;
inline constexpr double FeedValueHighIntake = 20.0;
inline constexpr double FeedValueMinIntake = 3.0;
inline constexpr double FeedValueMaxIntake = 32.0;
// Values the feed table left out, derived from the others (the ratios the
// reference data were built with): NEL20 from ME (0.60 forages, 0.62 others),
// the 8 kg values from the 20 kg ones, PBV = CP - 1.6 x AAT.
inline constexpr double NelFromMeForage = 0.60;
inline constexpr double NelFromMeOther = 0.62;
inline constexpr double Nel8FactorForage = 1.05;
inline constexpr double Nel8FactorOther = 1.03;
inline constexpr double Aat8FactorForage = 0.98;
inline constexpr double Aat8FactorOther = 0.97;
inline constexpr double PbvAatFactor = 1.6;
// A feed counts as forage when its forage share (OrgFor) says so; without it by
// particle size: above 6 mm forage, else concentrate (the program's own rule).
inline constexpr double ForageParticleSize = 6.0;
// Mineral feeds: ash above this share (g/kg DM) fill nothing and are not chewed.
inline constexpr double MineralAshLimit = 500.0;

// ---- Fill values and intake capacity [INRA, NorFor ch. 7] --------------------------------------
// Fill of 1 kg DM: forages 0.35 + 0.0011 x NDF + 0.0012 x indigestible NDF (g/kg
// DM), concentrates 0.25 + 0.0010 x NDF. Reference grass silage about 1.0.
inline constexpr double FillForageBase = 0.35;
inline constexpr double FillForageNdf = 0.0011;
inline constexpr double FillForageIndf = 0.0012;
inline constexpr double FillConcBase = 0.25;
inline constexpr double FillConcNdf = 0.0010;
// Indigestible share of NDF (g/kg NDF) when the feed gives none.
inline constexpr double DefaultIndfOfNdf = 200.0;
// Cows: IC = (13.9 + 0.015 (BW - 600) + 0.15 ECM) x IL x IG x IM x appetite.
inline constexpr double IcCowBase = 13.9;
inline constexpr double IcCowReferenceWeight = 600.0;
inline constexpr double IcCowPerKgWeight = 0.015;
inline constexpr double IcCowPerKgEcm = 0.15;
// IL = 0.6 + 0.4 (1 - exp(-0.16 x week of lactation)).
inline constexpr double IcLactationStart = 0.6;
inline constexpr double IcLactationRate = 0.16;
// IG = 0.8 + 0.2 (1 - exp(-0.25 x (40 - week of gestation))).
inline constexpr double IcGestationFloor = 0.8;
inline constexpr double IcGestationRate = 0.25;
inline constexpr double IcGestationWeeks = 40.0;
// IM: first lactation 0.90, later 1.0.
inline constexpr double IcFirstLactation = 0.90;
// Young stock: IC = 0.039 x BW^0.9 (heifers, steers), 0.042 x BW^0.9 (bulls).
inline constexpr double IcYoungHeifer = 0.039;
inline constexpr double IcYoungBull = 0.042;
inline constexpr double IcYoungExponent = 0.9;

// ---- Chewing time [Norg] -----------------------------------------------------------------------
// Forages: 0.12 min per g NDF, scaled by particle size (0.5 + PS/60, at most 1);
// concentrates 0.03 min per g NDF. Default particle sizes 30 and 3 mm.
inline constexpr double ChewForagePerGramNdf = 0.12;
inline constexpr double ChewConcPerGramNdf = 0.03;
inline constexpr double ChewSizeBase = 0.5;
inline constexpr double ChewSizeScale = 60.0;
inline constexpr double DefaultForageParticleSize = 30.0;
inline constexpr double DefaultConcParticleSize = 3.0;

// ---- Minerals, factorial [NRC01, NRC00] ----------------------------------------------------------
// Absorbed requirement per kg BW (maintenance), per kg DMI (faecal, P and K),
// per kg milk and per kg gain; dietary = absorbed / absorption coefficient.
struct MineralConstants {
    double perKgBw;
    double perKgDmi;
    double perKgMilk;
    double perKgGain;
    double absorption;
};
inline constexpr MineralConstants Calcium{0.0162, 0.0, 1.22, 14.0, 0.40};
inline constexpr MineralConstants Phosphorus{0.002, 1.0, 0.90, 8.0, 0.64};
inline constexpr MineralConstants Magnesium{0.003, 0.0, 0.15, 0.45, 0.16};
inline constexpr MineralConstants Sodium{0.038, 0.0, 0.63, 1.4, 0.90};
inline constexpr MineralConstants Potassium{0.038, 6.1, 1.50, 1.6, 0.90};
// Cation-anion difference, milliequivalents per gram: Na 1/0.023, K 1/0.0391,
// Cl 1/0.03545, S 2/0.03206.
inline constexpr double MeqNa = 1.0 / 0.023;
inline constexpr double MeqK = 1.0 / 0.0391;
inline constexpr double MeqCl = 1.0 / 0.03545;
inline constexpr double MeqS = 2.0 / 0.03206;
// Upper recommendation: the maximum tolerable level of cattle, g per kg of the
// diet's dry matter [MTA05]: calcium 1.5 %, phosphorus 0.7 %, magnesium 0.6 %,
// sodium chloride 3 % (sodium 22.99 / 58.44 of it, 11.8 g); potassium 3 %
// [MTDA80]: the 2 % of the 2005 revision lies below the potassium of Nordic
// grass silages themselves (25-30 g/kg DM), so that every ration of grass
// silage would exceed it. The most a ration may carry per day is that level at
// the ration's own intake (before a ration is known, at the intake expected of
// the animal), never below the requirement; an optimisation binds it per kg DM.
inline constexpr double MaxTolerableCa = 15.0;
inline constexpr double MaxTolerableP = 7.0;
inline constexpr double MaxTolerableMg = 6.0;
inline constexpr double MaxTolerableK = 30.0;
inline constexpr double MaxTolerableNa = 30.0 * 22.99 / 58.44;

// ---- Methane [IPCC, GB11] ---------------------------------------------------------------------------
// Ym (% of gross energy) = 4.5 + 3.0 x forage share, lowered 0.05 per g/kg DM of
// crude fat above 30 g/kg DM, kept within 2.0 .. 8.0.
inline constexpr double YmBase = 4.5;
inline constexpr double YmPerForageShare = 3.0;
inline constexpr double YmFatReference = 30.0;
inline constexpr double YmPerGramFat = 0.05;
inline constexpr double YmMin = 2.0;
inline constexpr double YmMax = 8.0;
inline constexpr double GrossEnergyPerKgDm = 18.45;
inline constexpr double MethaneEnergyPerGram = 0.05565;
inline constexpr double MethaneGwp100 = 27.0;

// ---- Recommendations --------------------------------------------------------------------------------
// Fixed limits of Nordic advice [NorFor ch. 13, 14]; requirement-based limits
// (supply at least the requirement) are set in RationModel.
inline constexpr double RecForageShareMin = 40.0;     // % of DM
inline constexpr double RecFillMax = 100.0;           // % of intake capacity
inline constexpr double RecNelBalMin = 98.0;          // % of requirement
inline constexpr double RecNelBalMax = 105.0;
inline constexpr double RecAatBalMin = 100.0;
inline constexpr double RecAatBalMax = 110.0;
inline constexpr double RecPbvDmMin = 0.0;            // g/kg DM
inline constexpr double RecPbvDmMax = 30.0;
inline constexpr double RecCpDmMax = 180.0;           // g/kg DM
inline constexpr double RecNdfDmMin = 300.0;
inline constexpr double RecNdfForageDmMin = 200.0;
inline constexpr double RecStarchDmMax = 250.0;
inline constexpr double RecSugarDmMax = 80.0;
inline constexpr double RecStarchSugarDmMax = 300.0;
inline constexpr double RecChewDmMin = 30.0;          // min/kg DM
inline constexpr double RecFatDmMax = 60.0;
inline constexpr double RecFattyAcidDmMax = 50.0;
inline constexpr double RecCaPMin = 1.0;
// Highest intake recommended: the model's predicted intake with the margin of
// the recommended energy balance. The predicted intake is the larger of the
// intake that covers the NEL requirement at the typical ration density
// (RationModel::expectedIntake) and the intake capacity filled by forage of the
// reference fill of 1.0 per kg DM (grass silage, [INRA, NorFor ch. 7]): a dry
// cow or a heifer fed forage to appetite eats to its capacity, a lactating cow
// more when concentrates lower the fill. The margin is the highest recommended
// energy balance (RecNelBalMax, 105 %, [NorFor ch. 13, 14]): eating more than
// that above the prediction oversupplies energy at the ration's density.
// A 650 kg cow at 35 kg ECM gets about 24 kg DM, a dry cow of 650 kg about
// 14 kg, a 300 kg heifer about 7 kg.
inline constexpr double RecDmiReferenceFill = 1.0;
inline constexpr double RecDmiMargin = RecNelBalMax / 100.0;

// ---- Mature weights by breed (kg), when the animal gives none ----------------------------
struct BreedWeight {
    const char *race;
    double female;
    double male;
};
inline constexpr BreedWeight BreedWeights[] = {
    {"SRB", 650, 1100}, {"SLB", 680, 1150}, {"JER", 450, 800}, {"RDM", 650, 1100},
    {"NRF", 620, 1050}, {"AYR", 600, 1000}, {"SKB", 560, 950},  {"KOR", 640, 1080},
    {"CHA", 750, 1250}, {"HER", 650, 1000}, {"LIM", 700, 1150}, {"ANG", 600, 950},
    {"SIM", 750, 1200}, {"BLO", 750, 1250}, {"HIG", 450, 700},
};
inline constexpr double DefaultMatureFemale = 650;
inline constexpr double DefaultMatureMale = 1100;
// Steers reach about 85 % of the bull's mature weight.
inline constexpr double SteerMatureShare = 0.85;

// ---- Optimisation ------------------------------------------------------------------------
// Intake-dependent values are frozen per round (one solve); the search for the
// settled intake stops when the answer's intake differs from the frozen one by
// less than the tolerance (kg DM), or the bracket around it is narrower, at
// most MaxRounds solves besides the scans. It looks within LowShare to
// HighShare times the expected intake; where the guess has no answer, at
// ScanPoints intakes evenly over that range.
inline constexpr int OptimisationMaxRounds = 40;
inline constexpr double OptimisationIntakeTolerance = 0.005;
inline constexpr double OptimisationIntakeLowShare = 0.3;
inline constexpr double OptimisationIntakeHighShare = 2.5;
inline constexpr int OptimisationScanPoints = 8;
// The final solve holds the total intake within this band (kg DM) around the
// settled intake: with an equality row CLP's primal simplex stopped on
// numerical trouble in some programmes.
inline constexpr double OptimisationHeldIntakeBand = 1e-5;
// Where the held programme has no answer at the intakes the search tried, the
// parts of the range where one can exist are searched, halved down to MinWidth
// (kg DM), in at most WindowSolves solves.
inline constexpr double OptimisationWindowMinWidth = 0.02;
inline constexpr int OptimisationWindowSolves = 40;
inline constexpr int SimplexMaxIterations = 20000;
// Auto-balancing: weight of 1 % deviation from the energy and protein
// requirement; of the concentrates, per 1 % of the energy requirement they
// bring (below the deviation's 1, above the 0.33 at which forage up to the
// energy limit replaces them: the least concentrate, forage to appetite; the
// README measures it); of the mineral feeds, per 1 % of the expected intake
// (fed for their minerals, never to dilute a ration); and the reward of one
// fill unit up to the intake capacity.
inline constexpr double BalanceEnergyWeight = 1.0;
inline constexpr double BalanceProteinWeight = 0.5;
inline constexpr double BalanceConcentrateShareWeight = 0.5;
inline constexpr double BalanceMineralFeedWeight = 1.0;
inline constexpr double BalanceFillWeight = 0.05;
// Maximum profit: a mineral feed costs at least this much (kronor per kg DM),
// whatever its price, so that a cheap or unpriced one is not fed to dilute.
inline constexpr double ProfitMineralFeedMinCost = 2.0;
// Mineral feeds beyond the amounts their limits demand make up at most this
// share of the ration's dry matter (the requirements take up to 4 %, a dry cow's
// sodium from a mineral feed of 60 g Na/kg DM), and never take a mineral above
// its tolerable level (the other feeds' room below it).
inline constexpr double MineralFeedShareMax = 0.05;
// Compromise programme: weight of 1 % violation of a limit; the balance of its
// objective weighs one kg of concentrate DM as a tie-break towards forage.
inline constexpr double ElasticViolationWeight = 100.0;
inline constexpr double CompromiseConcentrateWeight = 0.01;
// A limit counts as violated when missed by more than this (relative, absolute).
inline constexpr double LimitToleranceRel = 1e-4;
inline constexpr double LimitToleranceAbs = 1e-4;

} // namespace norforplan::engine::constants
