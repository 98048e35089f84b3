#pragma once
// A small feed table for the engine's tests and benchmarks: typical Nordic
// table values (NorFor feed table classes) with example prices in öre per kg
// as fed.

#include "norforplan/engine/EngineTypes.h"

namespace enginetest {

using norforplan::engine::FeedTable;

// Feed ids: feed group x 10000 + feed code.
enum : qint64 {
    GrassSilage1 = 10002,      // grass silage, 1st cut, medium
    GrassSilage2 = 10004,      // grass silage, 2nd cut, early
    CloverSilage = 10021,      // clover/grass silage, 1st cut, medium
    Hay = 20002,               // hay, medium
    Straw = 60001,             // barley straw
    MaizeSilage = 50002,       // maize silage, medium
    WholeCrop = 40001,         // whole-crop barley silage
    Barley = 80001,            // rolled barley
    Oats = 80006,              // rolled oats
    Wheat = 80009,             // rolled wheat
    BeetPulp = 70001,          // molassed beet pulp
    RapeseedMeal = 90001,      // rapeseed meal
    RapeseedCake = 90002,      // rapeseed expeller
    SoybeanMeal = 90006,       // soybean meal
    Concentrate18 = 130002,    // complete concentrate, 18 % CP
    Mineral = 140001,          // mineral feed for dairy cows
    Salt = 140009,             // feed salt
    Water = 120005,            // water
};

inline FeedTable testFeeds()
{
    FeedTable t = {
    // Gräsensilage, 1:a skörd, medel
    {10002, {{"DM", 330}, {"PS", 30}, {"OrgFor", 100}, {"Organic_pct", 0}, {"Ash", 85}, {"CP", 150}, {"NDF", 500}, {"iNDF", 120}, {"ST", 10}, {"Sugar", 70}, {"CFat", 38}, {"FA", 21}, {"NH3N", 7}, {"Lactic", 55}, {"Acetic", 15}, {"Butyric", 0.5}, {"Ethanol", 5}, {"sCP", 55}, {"iCP", 5}, {"kdCP", 12}, {"sST", 100}, {"kdST", 30}, {"kdNDF", 5.8}, {"dRUP", 75}, {"dRUST", 90}, {"ME", 10.5}, {"NELp20", 6.3}, {"NELp8", 6.62}, {"AATp20", 77}, {"AATp8", 75}, {"PBVp20", 27}, {"PBVp8", 30}, {"Ca", 5.5}, {"P", 3.2}, {"Mg", 1.8}, {"K", 26}, {"Na", 0.8}, {"Cl", 7}, {"S", 2.3}, {"Cu", 8}, {"Zn", 30}, {"Mn", 55}, {"Se", 0.04}, {"VOS", 83}}},
    // Gräsensilage, 2:a skörd, tidig
    {10004, {{"DM", 320}, {"PS", 30}, {"OrgFor", 100}, {"Organic_pct", 0}, {"Ash", 85}, {"CP", 175}, {"NDF", 460}, {"iNDF", 120}, {"ST", 10}, {"Sugar", 55}, {"CFat", 38}, {"FA", 21}, {"NH3N", 7}, {"Lactic", 55}, {"Acetic", 15}, {"Butyric", 0.5}, {"Ethanol", 5}, {"sCP", 55}, {"iCP", 5}, {"kdCP", 12}, {"sST", 100}, {"kdST", 30}, {"kdNDF", 5.5}, {"dRUP", 75}, {"dRUST", 90}, {"ME", 10.4}, {"NELp20", 6.25}, {"NELp8", 6.56}, {"AATp20", 78}, {"AATp8", 76}, {"PBVp20", 50}, {"PBVp8", 53}, {"Ca", 5.5}, {"P", 3.2}, {"Mg", 1.8}, {"K", 26}, {"Na", 0.8}, {"Cl", 7}, {"S", 2.3}, {"Cu", 8}, {"Zn", 30}, {"Mn", 55}, {"Se", 0.04}, {"VOS", 82}}},
    // Klöver/gräsensilage, 1:a skörd, medel
    {10021, {{"DM", 320}, {"PS", 30}, {"OrgFor", 100}, {"Organic_pct", 0}, {"Ash", 95}, {"CP", 160}, {"NDF", 480}, {"iNDF", 145}, {"ST", 10}, {"Sugar", 50}, {"CFat", 35}, {"FA", 19}, {"NH3N", 7}, {"Lactic", 55}, {"Acetic", 15}, {"Butyric", 0.5}, {"Ethanol", 5}, {"sCP", 60}, {"iCP", 5}, {"kdCP", 14}, {"sST", 100}, {"kdST", 30}, {"kdNDF", 5.8}, {"dRUP", 75}, {"dRUST", 90}, {"ME", 10.3}, {"NELp20", 6.2}, {"NELp8", 6.51}, {"AATp20", 77}, {"AATp8", 75}, {"PBVp20", 37}, {"PBVp8", 40}, {"Ca", 9}, {"P", 3}, {"Mg", 2.3}, {"K", 25}, {"Na", 0.8}, {"Cl", 7}, {"S", 2.3}, {"Cu", 8}, {"Zn", 30}, {"Mn", 55}, {"Se", 0.04}, {"VOS", 81}}},
    // Hö, medel
    {20002, {{"DM", 850}, {"PS", 80}, {"OrgFor", 100}, {"Organic_pct", 0}, {"Ash", 70}, {"CP", 110}, {"NDF", 580}, {"iNDF", 170}, {"ST", 10}, {"Sugar", 100}, {"CFat", 25}, {"FA", 12}, {"NH3N", 0}, {"Lactic", 0}, {"Acetic", 0}, {"Butyric", 0}, {"Ethanol", 0}, {"sCP", 30}, {"iCP", 8}, {"kdCP", 8}, {"sST", 100}, {"kdST", 30}, {"kdNDF", 4.5}, {"dRUP", 70}, {"dRUST", 90}, {"ME", 9.2}, {"NELp20", 5.55}, {"NELp8", 5.83}, {"AATp20", 71}, {"AATp8", 70}, {"PBVp20", -4}, {"PBVp8", -2}, {"Ca", 4.5}, {"P", 2.6}, {"Mg", 1.5}, {"K", 19}, {"Na", 0.5}, {"Cl", 5}, {"S", 1.8}, {"Cu", 7}, {"Zn", 28}, {"Mn", 60}, {"Se", 0.03}, {"VOS", 76}}},
    // Helsädesensilage, korn, degmognad
    {40001, {{"DM", 350}, {"PS", 15}, {"OrgFor", 100}, {"Organic_pct", 0}, {"Ash", 65}, {"CP", 90}, {"NDF", 470}, {"iNDF", 300}, {"ST", 200}, {"Sugar", 20}, {"CFat", 25}, {"FA", 15}, {"NH3N", 7}, {"Lactic", 40}, {"Acetic", 12}, {"Butyric", 0.3}, {"Ethanol", 5}, {"sCP", 55}, {"iCP", 8}, {"kdCP", 10}, {"sST", 35}, {"kdST", 20}, {"kdNDF", 3.2}, {"dRUP", 75}, {"dRUST", 85}, {"ME", 9.8}, {"NELp20", 5.9}, {"NELp8", 6.2}, {"AATp20", 72}, {"AATp8", 71}, {"PBVp20", -25}, {"PBVp8", -24}, {"Ca", 3.5}, {"P", 2.8}, {"Mg", 1.3}, {"K", 15}, {"Na", 0.4}, {"Cl", 5}, {"S", 1.6}, {"Cu", 5}, {"Zn", 25}, {"Mn", 35}, {"Se", 0.03}, {"IVOS", 70}}},
    // Majsensilage, medel
    {50002, {{"DM", 320}, {"PS", 15}, {"OrgFor", 100}, {"Organic_pct", 0}, {"Ash", 40}, {"CP", 75}, {"NDF", 410}, {"iNDF", 250}, {"ST", 300}, {"Sugar", 20}, {"CFat", 30}, {"FA", 18}, {"NH3N", 7}, {"Lactic", 50}, {"Acetic", 15}, {"Butyric", 0.2}, {"Ethanol", 4}, {"sCP", 55}, {"iCP", 6}, {"kdCP", 10}, {"sST", 25}, {"kdST", 12}, {"kdNDF", 3}, {"dRUP", 75}, {"dRUST", 80}, {"ME", 10.9}, {"NELp20", 6.55}, {"NELp8", 6.88}, {"AATp20", 71}, {"AATp8", 70}, {"PBVp20", -39}, {"PBVp8", -37}, {"Ca", 2.2}, {"P", 2.2}, {"Mg", 1.5}, {"K", 10}, {"Na", 0.1}, {"Cl", 2.5}, {"S", 1.1}, {"Cu", 5}, {"Zn", 25}, {"Mn", 25}, {"Se", 0.03}, {"IVOS", 73}}},
    // Halm, korn
    {60001, {{"DM", 870}, {"PS", 80}, {"OrgFor", 100}, {"Organic_pct", 0}, {"Ash", 60}, {"CP", 40}, {"NDF", 780}, {"iNDF", 420}, {"ST", 10}, {"Sugar", 15}, {"CFat", 15}, {"FA", 8}, {"NH3N", 0}, {"Lactic", 0}, {"Acetic", 0}, {"Butyric", 0}, {"Ethanol", 0}, {"sCP", 25}, {"iCP", 25}, {"kdCP", 3}, {"sST", 100}, {"kdST", 20}, {"kdNDF", 2.6}, {"dRUP", 60}, {"dRUST", 85}, {"ME", 7}, {"NELp20", 4.2}, {"NELp8", 4.41}, {"AATp20", 50}, {"AATp8", 49}, {"PBVp20", -40}, {"PBVp8", -38}, {"Ca", 3.5}, {"P", 1}, {"Mg", 0.8}, {"K", 12}, {"Na", 0.3}, {"Cl", 4}, {"S", 1.3}, {"Cu", 4}, {"Zn", 20}, {"Mn", 40}, {"Se", 0.02}, {"VOS", 52}}},
    // Betfor, melasserad
    {70001, {{"DM", 890}, {"PS", 5}, {"OrgFor", 0}, {"Organic_pct", 0}, {"Ash", 75}, {"CP", 100}, {"NDF", 360}, {"iNDF", 60}, {"ST", 0}, {"Sugar", 180}, {"CFat", 8}, {"FA", 4}, {"NH3N", 0}, {"Lactic", 0}, {"Acetic", 0}, {"Butyric", 0}, {"Ethanol", 0}, {"sCP", 25}, {"iCP", 10}, {"kdCP", 6}, {"kdNDF", 6}, {"dRUP", 75}, {"ME", 12.2}, {"NELp20", 7.55}, {"NELp8", 7.78}, {"AATp20", 92}, {"AATp8", 89}, {"PBVp20", -47}, {"PBVp8", -42}, {"Ca", 10}, {"P", 0.9}, {"Mg", 2.5}, {"K", 12}, {"Na", 3.5}, {"Cl", 1.5}, {"S", 2.5}, {"Cu", 7}, {"Zn", 20}, {"Mn", 70}, {"Se", 0.05}, {"EFOS", 88}}},
    // Korn, valsat
    {80001, {{"DM", 860}, {"PS", 3}, {"OrgFor", 0}, {"Organic_pct", 0}, {"Ash", 25}, {"CP", 120}, {"NDF", 210}, {"iNDF", 210}, {"ST", 580}, {"Sugar", 25}, {"CFat", 24}, {"FA", 18}, {"NH3N", 0}, {"Lactic", 0}, {"Acetic", 0}, {"Butyric", 0}, {"Ethanol", 0}, {"sCP", 25}, {"iCP", 2}, {"kdCP", 20}, {"sST", 25}, {"kdST", 30}, {"kdNDF", 8}, {"dRUP", 90}, {"dRUST", 90}, {"ME", 12.8}, {"NELp20", 7.95}, {"NELp8", 8.19}, {"AATp20", 97}, {"AATp8", 94}, {"PBVp20", -35}, {"PBVp8", -30}, {"Ca", 0.7}, {"P", 3.8}, {"Mg", 1.2}, {"K", 5}, {"Na", 0.2}, {"Cl", 1.2}, {"S", 1.3}, {"Cu", 5}, {"Zn", 30}, {"Mn", 18}, {"Se", 0.05}, {"EFOS", 86}}},
    // Havre, valsad
    {80006, {{"DM", 860}, {"PS", 3}, {"OrgFor", 0}, {"Organic_pct", 0}, {"Ash", 30}, {"CP", 115}, {"NDF", 300}, {"iNDF", 300}, {"ST", 430}, {"Sugar", 15}, {"CFat", 50}, {"FA", 38}, {"NH3N", 0}, {"Lactic", 0}, {"Acetic", 0}, {"Butyric", 0}, {"Ethanol", 0}, {"sCP", 25}, {"iCP", 2}, {"kdCP", 20}, {"sST", 40}, {"kdST", 40}, {"kdNDF", 8}, {"dRUP", 90}, {"dRUST", 90}, {"ME", 11.6}, {"NELp20", 7.2}, {"NELp8", 7.42}, {"AATp20", 85}, {"AATp8", 82}, {"PBVp20", -21}, {"PBVp8", -16}, {"Ca", 1}, {"P", 3.5}, {"Mg", 1.3}, {"K", 5}, {"Na", 0.2}, {"Cl", 1.2}, {"S", 1.8}, {"Cu", 5}, {"Zn", 30}, {"Mn", 18}, {"Se", 0.05}, {"EFOS", 72}}},
    // Vete, valsat
    {80009, {{"DM", 860}, {"PS", 3}, {"OrgFor", 0}, {"Organic_pct", 0}, {"Ash", 20}, {"CP", 125}, {"NDF", 130}, {"iNDF", 150}, {"ST", 660}, {"Sugar", 30}, {"CFat", 20}, {"FA", 15}, {"NH3N", 0}, {"Lactic", 0}, {"Acetic", 0}, {"Butyric", 0}, {"Ethanol", 0}, {"sCP", 25}, {"iCP", 2}, {"kdCP", 20}, {"sST", 35}, {"kdST", 40}, {"kdNDF", 8}, {"dRUP", 90}, {"dRUST", 90}, {"ME", 13.3}, {"NELp20", 8.25}, {"NELp8", 8.5}, {"AATp20", 100}, {"AATp8", 97}, {"PBVp20", -35}, {"PBVp8", -30}, {"Ca", 0.5}, {"P", 3.4}, {"Mg", 1.2}, {"K", 4.5}, {"Na", 0.2}, {"Cl", 0.7}, {"S", 1.3}, {"Cu", 5}, {"Zn", 30}, {"Mn", 18}, {"Se", 0.05}, {"EFOS", 93}}},
    // Rapsmjöl
    {90001, {{"DM", 880}, {"PS", 1}, {"OrgFor", 0}, {"Organic_pct", 0}, {"Ash", 80}, {"CP", 390}, {"NDF", 300}, {"iNDF", 350}, {"ST", 50}, {"Sugar", 80}, {"CFat", 40}, {"FA", 34}, {"NH3N", 0}, {"Lactic", 0}, {"Acetic", 0}, {"Butyric", 0}, {"Ethanol", 0}, {"sCP", 25}, {"iCP", 5}, {"kdCP", 10}, {"sST", 100}, {"kdST", 30}, {"kdNDF", 5}, {"dRUP", 85}, {"dRUST", 90}, {"ME", 11.3}, {"NELp20", 7}, {"NELp8", 7.21}, {"AATp20", 165}, {"AATp8", 160}, {"PBVp20", 126}, {"PBVp8", 134}, {"Ca", 7.5}, {"P", 11.5}, {"Mg", 5}, {"K", 14}, {"Na", 0.5}, {"Cl", 0.8}, {"S", 7}, {"Cu", 6}, {"Zn", 65}, {"Mn", 60}, {"Se", 0.8}, {"EFOS", 78}}},
    // Rapsexpeller
    {90002, {{"DM", 900}, {"PS", 1}, {"OrgFor", 0}, {"Organic_pct", 0}, {"Ash", 72}, {"CP", 350}, {"NDF", 280}, {"iNDF", 350}, {"ST", 40}, {"Sugar", 75}, {"CFat", 110}, {"FA", 94}, {"NH3N", 0}, {"Lactic", 0}, {"Acetic", 0}, {"Butyric", 0}, {"Ethanol", 0}, {"sCP", 25}, {"iCP", 5}, {"kdCP", 10}, {"sST", 100}, {"kdST", 30}, {"kdNDF", 5}, {"dRUP", 85}, {"dRUST", 90}, {"ME", 13.4}, {"NELp20", 8.3}, {"NELp8", 8.55}, {"AATp20", 155}, {"AATp8", 150}, {"PBVp20", 102}, {"PBVp8", 110}, {"Ca", 7.5}, {"P", 11.5}, {"Mg", 5}, {"K", 14}, {"Na", 0.5}, {"Cl", 0.8}, {"S", 7}, {"Cu", 6}, {"Zn", 65}, {"Mn", 60}, {"Se", 0.8}, {"EFOS", 80}}},
    // Sojamjöl
    {90006, {{"DM", 880}, {"PS", 1}, {"OrgFor", 0}, {"Organic_pct", 0}, {"Ash", 70}, {"CP", 500}, {"NDF", 140}, {"iNDF", 50}, {"ST", 60}, {"Sugar", 90}, {"CFat", 20}, {"FA", 17}, {"NH3N", 0}, {"Lactic", 0}, {"Acetic", 0}, {"Butyric", 0}, {"Ethanol", 0}, {"sCP", 15}, {"iCP", 5}, {"kdCP", 8}, {"sST", 100}, {"kdST", 30}, {"kdNDF", 5}, {"dRUP", 95}, {"dRUST", 90}, {"ME", 13.4}, {"NELp20", 8.3}, {"NELp8", 8.55}, {"AATp20", 235}, {"AATp8", 228}, {"PBVp20", 124}, {"PBVp8", 135}, {"Ca", 3.5}, {"P", 7}, {"Mg", 3}, {"K", 23}, {"Na", 0.1}, {"Cl", 0.5}, {"S", 4.3}, {"Cu", 17}, {"Zn", 55}, {"Mn", 40}, {"Se", 0.15}, {"EFOS", 92}}},
    // Vatten
    {120005, {{"DM", 0}, {"PS", 0}, {"OrgFor", 0}, {"Organic_pct", 0}}},
    // Komplett kraftfoder, 18 % RP
    {130002, {{"DM", 880}, {"PS", 1}, {"OrgFor", 0}, {"Organic_pct", 0}, {"Ash", 75}, {"CP", 205}, {"NDF", 220}, {"iNDF", 150}, {"ST", 270}, {"Sugar", 60}, {"CFat", 55}, {"FA", 44}, {"NH3N", 0}, {"Lactic", 0}, {"Acetic", 0}, {"Butyric", 0}, {"Ethanol", 0}, {"sCP", 30}, {"iCP", 4}, {"kdCP", 10}, {"sST", 30}, {"kdST", 25}, {"kdNDF", 6}, {"dRUP", 88}, {"dRUST", 88}, {"ME", 12.8}, {"NELp20", 7.95}, {"NELp8", 8.19}, {"AATp20", 118}, {"AATp8", 114}, {"PBVp20", 16}, {"PBVp8", 23}, {"Ca", 9}, {"P", 5.5}, {"Mg", 3.5}, {"K", 10}, {"Na", 3.5}, {"Cl", 4}, {"S", 3}, {"Cu", 40}, {"Zn", 120}, {"Mn", 80}, {"Se", 0.6}, {"EFOS", 85}}},
    // Mineralfoder, mjölkkor
    {140001, {{"DM", 970}, {"PS", 0.5}, {"OrgFor", 0}, {"Organic_pct", 0}, {"Ash", 920}, {"CP", 0}, {"NDF", 0}, {"ST", 0}, {"Sugar", 0}, {"CFat", 0}, {"FA", 0}, {"NH3N", 0}, {"Lactic", 0}, {"Acetic", 0}, {"Butyric", 0}, {"Ethanol", 0}, {"ME", 0}, {"NELp20", 0}, {"NELp8", 0}, {"AATp20", 0}, {"AATp8", 0}, {"PBVp20", 0}, {"PBVp8", 0}, {"Ca", 160}, {"P", 50}, {"Mg", 70}, {"K", 1}, {"Na", 80}, {"Cl", 110}, {"S", 5}, {"Cu", 1300}, {"Zn", 5500}, {"Mn", 3500}, {"Se", 30}}},
    // Fodersalt
    {140009, {{"DM", 990}, {"PS", 0.5}, {"OrgFor", 0}, {"Organic_pct", 0}, {"Ash", 990}, {"CP", 0}, {"NDF", 0}, {"ST", 0}, {"Sugar", 0}, {"CFat", 0}, {"FA", 0}, {"NH3N", 0}, {"Lactic", 0}, {"Acetic", 0}, {"Butyric", 0}, {"Ethanol", 0}, {"ME", 0}, {"NELp20", 0}, {"NELp8", 0}, {"AATp20", 0}, {"AATp8", 0}, {"PBVp20", 0}, {"PBVp8", 0}, {"Ca", 0}, {"P", 0}, {"Mg", 0}, {"K", 0}, {"Na", 390}, {"Cl", 600}, {"S", 0}, {"Cu", 0}, {"Zn", 0}, {"Mn", 0}, {"Se", 0}}},
    };
    const std::pair<qint64, double> prices[] = {
        {GrassSilage1, 60}, {GrassSilage2, 62}, {CloverSilage, 62}, {Hay, 150}, {Straw, 100},
        {MaizeSilage, 70}, {WholeCrop, 60}, {Barley, 230}, {Oats, 210}, {Wheat, 240},
        {BeetPulp, 300}, {RapeseedMeal, 450}, {RapeseedCake, 500}, {SoybeanMeal, 650},
        {Concentrate18, 420}, {Mineral, 1200}, {Salt, 500}, {Water, 0},
    };
    for (const auto &[id, price] : prices)
        if (t.contains(id))
            t[id].insert(QStringLiteral("Price_Kg"), price);
    return t;
}

} // namespace enginetest
