#pragma once
// The save the benchmarks measure: 10,000 points of a varistor in kV and µA, every
// file, no questions.
#include "Records.h"
#include "ResultFiles.h"

#include <cmath>

inline orvex::TSaveJob TenThousandPointSave(const QString& folder)
{
    orvex::TSaveJob job;
    for (int k = 0; k < orvex::kMaxKennpunkte; ++k) {
        job.points.U.push_back(0.47 * k / orvex::kMaxKennpunkte);
        job.points.I.push_back(0.9 * std::pow(double(k) / orvex::kMaxKennpunkte, 30));
    }
    job.points.EinheitU = "kV";
    job.points.EinheitI = QString::fromUtf8("µA");
    job.folder = folder;
    job.stem = "Probe_0001";
    job.askOverwrite = false;
    return job;
}
