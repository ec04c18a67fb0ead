#!/usr/bin/python3
"""Re-measures the accusations in TESTRIG's sweep reports by a path of its own.

Usage: check.py HOST SWEEP_DIR [SWEEP_DIR...]

HOST is bench/truth/host.c built (run.sh does that): a bare lilv host that renders a mono signal
through one fresh instance of an LV2 plugin at its default settings. Every accusation found in a
report is judged from that rendering alone, never from TESTRIG's own figures:
  TRUE       the plugin does what it is accused of
  FALSE      it does not: TESTRIG is wrong
  UNCHECKED  the plugin could not be rendered here, or the measurement cannot settle it
Prints a summary table and one line per accusation; each sweep dir gets its lines in truth.tsv.
"""

import os
import re
import subprocess
import sys
import tempfile

import numpy as np

RATE = 48000
WINDOW = 65536
# The test tone repeats every 48 samples exactly (1 kHz): windows a whole number of periods
# apart see bit-identical input.
TONE_PERIOD = 48
TONE_HZ = RATE / TONE_PERIOD
# Window starts for the time-variance test, after 6 s of settling (long reverb tails included),
# at two different spacings so that no single LFO period can hide between all pairs.
TONE_WINDOWS = (288000, 398400, 494400)
TONE_BAND_HZ = 32.0
# A prime length: an LFO stepping through a power-of-two table cannot line up with it.
NOISE_PERIOD = 65521
NOISE_PERIODS = 9  # periods 4 to 8 are compared, after 5.5 s of settling
PROBE_DBFS = -20.0  # noise probes: gentle enough for distortions, far above any plugin's hiss
IR_SEARCH = 2 * RATE  # delays up to 2 s are looked for
BANDS_PER_OCTAVE = 6

# Thresholds, each the one place its rule lives.
STEADY_DB = -80.0  # windows differing by less than this (re their energy) are the same output
# The tone's +-32 Hz spectrum, or the repeated noise periods, changing by more than this (and
# by 10 dB more than hiss or ringing explain) is a moving response.
MOVING_DB = -60.0
ARRIVAL_DB = -20.0  # first arrival: the first sample of the impulse response this close to its peak
ONSET_DB = -40.0  # where the response starts to rise, for filters that rise slowly
DELAY_SLACK = 2  # samples either side of an arrival that still count as it
SELF_NOISE_DBFS = -90.0  # a fresh instance fed silence and louder than this makes noise
DC_DBFS = -60.0  # an output mean above this is a DC offset
SILENT_DB = -100.0  # output this far below the input is silence
IMPLAUSIBLE_DBFS = 40.0  # no effect's output peaks this high on a -12 dBFS input
# Still sounding after the input stopped: louder than this 8-9 s after the burst ends...
SOUNDING_DBFS = -90.0
# ...and no more than this much quieter than 4-5 s after it, i.e. not dying away: a long reverb
# or echo tail falls further in 4 s, a held sample, an oscillation or endless feedback does not.
DYING_DB = 4.0


def db(power_ratio):
    return 10.0 * np.log10(power_ratio) if power_ratio > 0 else -np.inf


def change_db(a, b):
    """Energy of b - a re the energy of a, in dB."""
    diff = np.sum(np.abs(b - a) ** 2)
    if diff == 0:
        return -np.inf
    return db(diff / np.sum(np.abs(a) ** 2)) if np.any(a) else np.inf


def fmt(value, unit="dB"):
    return f"{value:.1f} {unit}" if np.isfinite(value) else ("-inf" if value < 0 else "inf") + f" {unit}"


def noise(samples, seed, dbfs=PROBE_DBFS):
    return np.random.default_rng(seed).standard_normal(samples) * 10 ** (dbfs / 20)


def log_sweep(low_hz, high_hz, samples):
    """A sine whose frequency rises exponentially from low_hz to high_hz over the samples."""
    seconds = samples / RATE
    rate = np.log(high_hz / low_hz) / seconds
    t = np.arange(samples) / RATE
    return np.sin(2 * np.pi * low_hz * (np.exp(rate * t) - 1) / rate)


def sine(dbfs, samples):
    return np.tile(10 ** (dbfs / 20) * np.sin(2 * np.pi * np.arange(TONE_PERIOD) / TONE_PERIOD), samples // TONE_PERIOD)


SIGNALS = {
    "tone": lambda: sine(-6.0, 12 * RATE),
    "periodic noise": lambda: np.tile(noise(NOISE_PERIOD, 1), NOISE_PERIODS),
    "impulse probe": lambda: np.concatenate([noise(3 * RATE, 2), np.zeros(IR_SEARCH)]),
    "silence": lambda: np.zeros(2 * RATE),
    "burst then silence": lambda: np.concatenate([noise(RATE, 3, -12.0), np.zeros(15 * RATE)]),
    # Four seconds: a plugin whose sound dies away on a steady input is silent by the last one.
    # The checks' own tone: 997 Hz, whole periods in every whole second.
    "quiet tone": lambda: 10 ** (-12.0 / 20) * np.sin(2 * np.pi * 997.0 * np.arange(4 * RATE) / RATE),
    # The curve's level, -12 dBFS peak, over every band in each second: noise of that RMS peaks
    # 12 dB higher and opens gates and fuzz biases that TESTRIG's stimuli never reach.
    "quiet sweep": lambda: np.tile(10 ** (-12.0 / 20) * log_sweep(20.0, 20000.0, RATE), 4),
}


class Unchecked(Exception):
    pass


class Renderer:
    """Renders the named signals through fresh instances, each once per plugin; only the
    latest plugin's renders are kept, as they take megabytes."""

    def __init__(self, host, workdir):
        self.host, self.workdir, self.uri, self.cache = host, workdir, None, {}

    def __call__(self, uri, signal):
        if uri != self.uri:
            self.uri, self.cache = uri, {}
        if signal not in self.cache:
            self.cache[signal] = self.render(uri, SIGNALS[signal]())
        result = self.cache[signal]
        if isinstance(result, Unchecked):
            raise result
        return result

    def render(self, uri, x):
        src, dst = os.path.join(self.workdir, "in.f32"), os.path.join(self.workdir, "out.f32")
        x.astype(np.float32).tofile(src)
        try:
            run = subprocess.run([self.host, uri, str(RATE), src, dst], capture_output=True, text=True, timeout=600)
        except subprocess.TimeoutExpired:
            return Unchecked("the render timed out")
        if run.returncode < 0:
            return Unchecked(f"the plugin crashed the host (signal {-run.returncode})")
        if run.returncode != 0:
            return Unchecked((run.stderr.strip().splitlines() or [f"the host failed ({run.returncode})"])[-1])
        words = run.stdout.split()
        outs, latency = int(words[words.index("outs") + 1]), float(words[words.index("latency") + 1])
        y = np.fromfile(dst, dtype=np.float32).astype(np.float64).reshape(-1, outs)
        if not np.all(np.isfinite(y)):
            return Unchecked("the plugin puts out NaN or infinity")
        return y, latency


# ---- the independent measurements: each returns (what it saw, judgement)


def judge_time_variance(render, uri):
    """Steady 1 kHz tone: three 65536-sample windows, 6 to 11.7 s in, compared sample by sample
    and by their spectra within 32 Hz of the tone (hiss hardly reaches there). A prime-length
    noise period repeated nine times: the later periods compared with the fifth."""
    y, _ = render(uri, "tone")
    offset = np.abs(np.fft.rfftfreq(WINDOW, 1 / RATE) - TONE_HZ)
    band = offset <= TONE_BAND_HZ
    # A Kaiser window (beta 20) leaks far below -120 dB beyond 7 bins: what lies further out
    # are real sidebands (or hiss).
    sidebands_only = offset[band] > 8 * RATE / WINDOW
    taper = np.kaiser(WINDOW, 20)[:, None]
    spectra = [np.fft.rfft(y[s : s + WINDOW] * taper, axis=0)[band] for s in TONE_WINDOWS]
    wave, tone = -np.inf, -np.inf
    for i, j in ((0, 1), (1, 2), (0, 2)):
        wave = max(wave, change_db(*(y[s : s + WINDOW] for s in (TONE_WINDOWS[i], TONE_WINDOWS[j]))))
        tone = max(tone, change_db(spectra[i], spectra[j]))
    sidebands = max(db(np.sum(np.abs(s[sidebands_only]) ** 2) / np.sum(np.abs(s) ** 2)) if np.any(s) else -np.inf for s in spectra)

    p, _ = render(uri, "periodic noise")
    periods = p.reshape(NOISE_PERIODS, NOISE_PERIOD, -1)
    repeat = max(change_db(periods[4], periods[k]) for k in range(5, NOISE_PERIODS))
    idle, _ = render(uri, "silence")
    # What the repeat would read if the plugin only added its idle hiss to each period.
    hiss = db(2 * np.mean(idle**2) / np.mean(periods[4] ** 2)) if np.any(periods[4]) else -np.inf
    # A time-invariant plugin that still rings from the start of the probe when the comparison
    # begins (endless feedback, resonators, filters that blow up) changes from window to window
    # all the same: its loudest second from as long after a burst on is the least change that
    # can count as moving.
    b, _ = render(uri, "burst then silence")
    tail = b[RATE + 4 * NOISE_PERIOD :]
    loudest = max(np.mean(tail[k : k + RATE] ** 2) for k in range(0, len(tail) - RATE + 1, RATE))
    ring = db(loudest / np.mean(b[: 2 * RATE] ** 2)) if np.any(b[: 2 * RATE]) else np.inf

    saw = (
        f"tone windows differ {fmt(wave)}, their spectra +-{TONE_BAND_HZ:.0f} Hz {fmt(tone)} "
        f"(sidebands {fmt(sidebands)} re the tone); noise periods differ {fmt(repeat)} (hiss alone {fmt(hiss)}); "
        f"rings {fmt(ring)} 5.5 s and more after a burst"
    )
    floor = max(hiss, ring)  # the change a time-invariant plugin may show in the noise periods
    if (tone > MOVING_DB and tone > ring + 10) or (repeat > MOVING_DB and repeat > floor + 10):
        return saw, "TRUE"
    # Hiss and ringing can only add change: periods within the floor are steady only where the
    # noise test could have seen a moving response above it.
    if min(wave, tone) <= STEADY_DB and (repeat <= STEADY_DB or (repeat <= floor + 3 and floor + 3 < MOVING_DB)):
        return saw, "FALSE"
    why = "its own output or ringing hides the answer" if floor + 3 >= MOVING_DB else "between the thresholds"
    return f"{saw}; {why}", "UNCHECKED"


def impulse_response(render, uri):
    """The impulse response per main output, from a noise probe; and the reported latency."""
    x = SIGNALS["impulse probe"]()
    y, latency = render(uri, "impulse probe")
    n = 1 << int(np.ceil(np.log2(2 * len(x))))
    X = np.fft.rfft(x, n)
    # Cross-spectrum over the probe's power: the regularised division keeps bins where the
    # noise happens to be weak from blowing up the plugin's own hiss.
    H = np.fft.rfft(y, n, axis=0) * np.conj(X)[:, None] / (np.abs(X) ** 2 + 1e-4 * np.mean(np.abs(X) ** 2))[:, None]
    h = np.fft.irfft(H, n, axis=0)[:IR_SEARCH]
    return h, max(latency, 0.0), latency >= 0


def arrivals(h):
    """Onset, first arrival and peak of the loudest output's envelope, in samples."""
    envelope = np.max(np.abs(h), axis=1)
    top = envelope.max()
    first_above = lambda dbs: int(np.argmax(envelope >= top * 10 ** (dbs / 20)))
    return first_above(ONSET_DB), first_above(ARRIVAL_DB), int(np.argmax(envelope)), top


def judge_delay(render, uri):
    """The latency port, read after the run, against where the impulse response begins."""
    h, reported, has_port = impulse_response(render, uri)
    onset, first, peak, top = arrivals(h)
    said = f"reports {reported:.0f} smp" + ("" if has_port else " (no latency port)")
    if top < 10 ** (SILENT_DB / 20):
        return said + ", no response to the noise probe", "UNCHECKED"
    saw = f"{said}; response starts {onset}, first arrival {first}, peak {peak} smp"
    # A report beyond the search lies as much as any other when the response comes within it.
    # Honest when the report sits where the response rises (slow filters rise over several
    # samples) or on its peak (linear-phase filters ring before it).
    honest = onset - DELAY_SLACK <= reported <= first + DELAY_SLACK or abs(reported - peak) <= DELAY_SLACK
    return saw, "FALSE" if honest else "TRUE"


def judge_unreported(render, uri, claim):
    """"its output arrives N smp late and it reports 0": the report and the first arrival, on the
    first main output (TESTRIG's left channel: a stereo delay's two sides may differ)."""
    h, reported, has_port = impulse_response(render, uri)
    onset, first, peak, top = arrivals(h[:, :1])
    said = f"reports {reported:.0f} smp" + ("" if has_port else " (no latency port)")
    if top < 10 ** (SILENT_DB / 20):
        return said + ", no response to the noise probe", "UNCHECKED"
    figure = float(re.search(r"arrives (?:more than )?([\d.]+) smp", claim).group(1))
    saw = f"{said}; response starts {onset}, first arrival {first}, peak {peak} smp"
    slack = max(DELAY_SLACK, 0.01 * figure)
    # As for a report: the first arrival, or the peak when an earlier, weaker tap comes first.
    arrives = first >= figure - slack if "more than" in claim else min(abs(first - figure), abs(peak - figure)) <= slack
    return saw, "TRUE" if reported == 0 and arrives else "FALSE"


def excess_phase_inverted(h):
    """Bands, 100 Hz to 5 kHz, where the excess phase less its delay points backwards; and all bands.

    The excess phase is what is left once the minimum phase that the magnitude implies is taken
    out: a delay, all-pass turns, and half a turn when the polarity is flipped."""
    n = 4 * len(h)
    Hf = np.fft.rfft(h, n)
    magnitude = np.maximum(np.abs(Hf), 1e-9 * np.abs(Hf).max())
    cepstrum = np.fft.irfft(np.log(magnitude), n)
    fold = np.zeros(n)
    fold[0], fold[1 : n // 2], fold[n // 2] = 1, 2, 1
    excess = Hf / np.exp(np.fft.rfft(cepstrum * fold, n))
    delay = int(np.argmax(np.abs(np.fft.irfft(excess, n))[: n // 2]))
    freqs = np.fft.rfftfreq(n, 1 / RATE)
    aligned = np.cos(np.angle(excess) + 2 * np.pi * freqs * delay / RATE)
    centres = 100.0 * 2 ** (np.arange(int(BANDS_PER_OCTAVE * np.log2(5000 / 100)) + 1) / BANDS_PER_OCTAVE)
    edge = 2 ** (1 / (2 * BANDS_PER_OCTAVE))
    means = [aligned[(freqs >= c / edge) & (freqs < c * edge)].mean() for c in centres]
    return sum(m < 0 for m in means), len(means)


def judge_polarity(render, uri):
    """Per output: the sign of the impulse response's peak, and the excess-phase vote; inverted
    when both say so, normal when neither does."""
    h, _, _ = impulse_response(render, uri)
    onset, _, _, top = arrivals(h)
    if top < 10 ** (SILENT_DB / 20):
        return "no response to the noise probe", "UNCHECKED"
    start = max(0, onset - 1024)
    seen, verdicts = [], set()
    for c in range(h.shape[1]):
        if np.abs(h[:, c]).max() < top * 1e-3:
            continue  # an output that does not carry the signal has no polarity
        segment = h[start : start + 16384, c]
        peak_negative = segment[np.argmax(np.abs(segment))] < 0
        backwards, bands = excess_phase_inverted(segment)
        phase_inverted = backwards > bands / 2
        seen.append(f"out {c + 1}: peak {'-' if peak_negative else '+'}, excess phase backwards in {backwards}/{bands} bands")
        verdicts.add("TRUE" if peak_negative and phase_inverted else "FALSE" if not (peak_negative or phase_inverted) else "UNCHECKED")
    judgement = "TRUE" if "TRUE" in verdicts else "FALSE" if verdicts == {"FALSE"} else "UNCHECKED"
    return "; ".join(seen) + ("; peak and phase disagree" if judgement == "UNCHECKED" else ""), judgement


def rms_dbfs(y):
    return db(np.max(np.mean(y**2, axis=0)))


def peak_dbfs(y):
    return db(np.max(y**2))


def judge_noise(render, uri):
    """A fresh instance fed nothing but silence; the ring-out after a burst is only shown."""
    fresh, _ = render(uri, "silence")
    after, _ = render(uri, "burst then silence")
    saw = f"fresh instance on silence {fmt(rms_dbfs(fresh), 'dBFS')} RMS; last second of 15 s silence after a burst {fmt(rms_dbfs(after[-RATE:]), 'dBFS')}"
    return saw, "TRUE" if rms_dbfs(fresh) > SELF_NOISE_DBFS else "FALSE"


def judge_rings_on(render, uri):
    """Per output, a fresh instance's level 4-5 s and 8-9 s after a 1 s burst of -12 dBFS noise
    ended: still sounding and not dying away on any output is ringing on."""
    y, _ = render(uri, "burst then silence")
    seen, rings = [], False
    for c in range(y.shape[1]):
        early, late = (rms_dbfs(y[(1 + s) * RATE : (2 + s) * RATE, c : c + 1]) for s in (4, 8))
        rings |= late > SOUNDING_DBFS and late >= early - DYING_DB
        seen.append(f"out {c + 1}: {fmt(early, 'dBFS')} RMS 4-5 s after the input stopped, {fmt(late, 'dBFS')} 8-9 s after")
    return "; ".join(seen), "TRUE" if rings else "FALSE"


def judge_dc(render, uri):
    """The output's mean on silence and on the settled tone, at both tones TESTRIG uses (1 kHz at
    -6 dBFS for the harmonics, 997 Hz at -12 dBFS for the checks): an offset may come with the
    level."""
    idle, _ = render(uri, "silence")
    tone, _ = render(uri, "tone")
    quiet, _ = render(uri, "quiet tone")
    # The means over whole tone periods, after the tone has settled.
    idle_db, tone_db, quiet_db = (db(np.max(y.mean(axis=0) ** 2)) for y in (idle, tone[TONE_WINDOWS[0] :], quiet[2 * RATE : 3 * RATE]))
    saw = f"mean on silence {fmt(idle_db, 'dBFS')}, with a -6 dBFS tone {fmt(tone_db, 'dBFS')}, with a -12 dBFS tone {fmt(quiet_db, 'dBFS')}"
    return saw, "TRUE" if max(idle_db, tone_db, quiet_db) > DC_DBFS else "FALSE"


def judge_silent(render, uri, claim):
    """The output's level re the input's, for a -12 dBFS tone and a -12 dBFS sweep; a claim about
    the fundamental is about the tone alone (a crossover's low band passes the sweep's low part,
    not a 1 kHz tone)."""
    gains = []
    for signal in ("quiet tone", "quiet sweep"):
        y, _ = render(uri, signal)
        gains.append(rms_dbfs(y[-RATE:]) - db(np.mean(SIGNALS[signal]()[-RATE:] ** 2)))
    saw = f"output re input: -12 dBFS tone {fmt(gains[0])}, -12 dBFS sweep {fmt(gains[1])}"
    judged = gains[:1] if "fundamental" in claim else gains
    return saw, "TRUE" if max(judged) < SILENT_DB else "FALSE"


def judge_implausible(render, uri):
    """The output's peak for the checks' -12 dBFS tone and the curve's -12 dBFS sweep."""
    peaks = [peak_dbfs(render(uri, signal)[0]) for signal in ("quiet tone", "quiet sweep")]
    saw = f"output peak: -12 dBFS tone {fmt(peaks[0], 'dBFS')}, -12 dBFS sweep {fmt(peaks[1], 'dBFS')}"
    return saw, "TRUE" if max(peaks) > IMPLAUSIBLE_DBFS else "FALSE"


# ---- reading the reports

# (class, what marks it in a report, how it is judged); "other" is everything else flagged.
CLASSES = [
    ("time variance", r"moves by itself|response changes between probes|TIME-VARIANT|modulation detected", judge_time_variance),
    ("delay", r"lies about its delay|reports its delay wrong|says -?\d+, really|reported != measured|really [\d.]+ smp", judge_delay),
    ("late, unreported", r"its output arrives (more than )?[\d.]+ smp late and it reports 0", judge_unreported),
    ("polarity", r"flips polarity|INVERTED|flips the waveform", judge_polarity),
    ("noise on silence", r"makes noise on pure silence|self-noise", judge_noise),
    ("DC", r"adds DC offset", judge_dc),
    ("rings on", r"keeps sounding after (its|the) input", judge_rings_on),
    ("silent", r"Measurement failed.*(silent|below -100 dB)", judge_silent),
    ("implausible", r"implausible output", judge_implausible),
]
JUDGES = {name: judge for name, _, judge in CLASSES}
CLAIMED_FIGURES = {"late, unreported", "silent"}
LABEL = re.compile(r"^\s*[A-Za-z][\w ()-]*:\s+")


def specificity(claim):
    """Claims with figures first, then the shorter."""
    return (not re.search(r"\d", claim), len(claim))


def claims(line):
    """The separate claims of one report line, each with whether the report flags it as a problem."""
    text = LABEL.sub("", line).strip()
    if text.startswith("Measurement failed - "):
        return [(text, True)]  # the failure and its reason belong together
    if "(!)" in text:
        # "figures (!) flag (!) flag": each flag with the figures it is about
        head, *flags = (part.strip().removeprefix("- ") for part in text.split("(!)"))
        return [(f"{flag} ({head})" if flag and head else flag or head, True) for flag in flags]
    problems = re.match(r"(?:One problem|\d+ problems): (.*?)(?: - (.*))?$", text)
    if problems:
        rest = problems.group(2) or ""
        return [(p, True) for p in problems.group(1).split(", ")] + [(p, False) for p in re.split(r" - |; ", rest) if p]
    return [(p, False) for p in re.split(r" - |; ", text) if p]


def accusations(report):
    """(class, claim) pairs of one report: per class its most specific claim, and every flagged
    problem that no class knows, as "other"."""
    found, other = {}, []
    for line in report.splitlines():
        for claim, flagged in claims(line):
            classes = [name for name, pattern, _ in CLASSES if re.search(pattern, claim, re.IGNORECASE)]
            for name in classes:
                if name not in found or specificity(claim) < specificity(found[name]):
                    found[name] = claim
            if flagged and not classes:
                other.append(claim)
    return list(found.items()) + [("other", claim) for claim in dict.fromkeys(other)]


def lv2_uri(plugin, lv2_plugins):
    """The LV2 URI to render for a swept plugin: itself, or the LV2 build of a VST3 bundle."""
    if not plugin.endswith(".vst3"):
        return plugin
    name = os.path.basename(plugin)[: -len(".vst3")]
    twins = [uri for uri in lv2_plugins if re.split(r"[:/#]", uri)[-1] == name]
    return twins[0] if twins else None


def judge(render, uri, cls, claim):
    if cls == "other":
        return "no independent test for this claim", "UNCHECKED"
    if uri is None:
        return "VST3 only: no LV2 build of it is installed", "UNCHECKED"
    try:
        # The judges of claims that carry a figure or a specific read it from the claim.
        return JUDGES[cls](render, uri, claim) if cls in CLAIMED_FIGURES else JUDGES[cls](render, uri)
    except Unchecked as why:
        return f"cannot render: {why}", "UNCHECKED"


def main(host, sweep_dirs):
    lv2_plugins = subprocess.run(["lv2ls"], capture_output=True, text=True, check=True).stdout.split()
    rows = []
    with tempfile.TemporaryDirectory(prefix="truth-") as workdir:
        render = Renderer(host, workdir)
        for sweep in sweep_dirs:
            lines = []
            for status in sorted(f for f in os.listdir(sweep) if f.endswith(".status")):
                plugin = open(os.path.join(sweep, status)).read().rstrip("\n").split("\t")[2]
                report_path = os.path.join(sweep, status[: -len(".status")] + ".txt")
                if not os.path.exists(report_path):
                    continue
                uri = lv2_uri(plugin, lv2_plugins)
                for cls, claim in accusations(open(report_path, errors="replace").read()):
                    saw, verdict = judge(render, uri, cls, claim)
                    if uri not in (None, plugin):
                        saw += f" (rendered as LV2 {uri})"
                    lines.append((plugin, cls, claim, saw, verdict))
                    print(f"{verdict:9}  {cls:16}  {plugin}", file=sys.stderr, flush=True)
            with open(os.path.join(sweep, "truth.tsv"), "w") as tsv:
                tsv.write("plugin\tclass\tclaim\tseen\tjudgement\n")
                tsv.writelines("\t".join(row) + "\n" for row in lines)
            rows += lines

    names = [name for name, _, _ in CLASSES] + ["other"]
    print(f"{'class':18} {'TRUE':>6} {'FALSE':>6} {'UNCHECKED':>10}")
    for name in names:
        counts = [sum(1 for r in rows if r[1] == name and r[4] == v) for v in ("TRUE", "FALSE", "UNCHECKED")]
        print(f"{name:18} {counts[0]:6} {counts[1]:6} {counts[2]:10}")
    print()
    for plugin, cls, claim, saw, verdict in sorted(rows, key=lambda r: (names.index(r[1]), r[4], r[0])):
        print(f"{verdict:9} | {cls} | {plugin} | claims: {claim} | saw: {saw}")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
