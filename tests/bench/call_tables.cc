// The call tables against two other dBASE writers, measured in one run on the
// incoming-call columns: Debian's python3-dbf (through /usr/bin/python3) and
// shapelib's DBF functions (C, no index).
//
//   Add      open, append one record, flush to the OS, close (our index kept
//            up to date), on tables of 1,000 and of 100,000 records
//   List     all records of a 100,000-record table in key order
//   Count    the record count, on 10, 1,000 and 100,000 records
//   Delete   one record deleted and the table packed, on 2,000 and 20,000
//
// Prints each figure, the ratios and whether each goal holds. Usage:
//   call_tables [--quick]   (--quick: smaller peer runs, for a smoke test)
#include <shapefil.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "nbcapi/calldata/incoming_call_list.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times one table class on its own files and sets the results beside two peers: a library called
// in-process and Python scripts run as child processes. MakeTable builds files under g_dir, which
// main must set first, and the rate functions return records per second, or -1 on a failure they
// detect. The small and large tables are built once and shared: the Add runs lengthen them, then
// List and Count read them in that longer state. Goal tallies misses in g_failures, which main
// turns into the exit status.
double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Every table and script path starts with this folder; main fills it in before the first MakeTable
// and removes it at the end.
std::string g_dir;
int g_failures = 0;

// A missed goal is only counted, so the run goes on and still prints the later figures.
void Goal(const char* what, bool ok) {
  std::printf("  goal %-58s %s\n", what, ok ? "met" : "NOT MET");
  if (!ok) ++g_failures;
}

// Only the time comes from `rng`; the rest follows from `i`, so numbers differ within a run. For i
// = 5 the slot is 1, the number "030000005" and entg false.
nb::CIncomingCall RandomCall(std::mt19937* rng, int i) {
  nb::CIncomingCall c;
  // Days stop at 28, so each date exists in any month. Elements in braces are evaluated left to
  // right, which keeps the sequence of draws fixed for a given seed.
  c.time = {2000 + static_cast<int>((*rng)() % 30), 1 + static_cast<int>((*rng)() % 12),
            1 + static_cast<int>((*rng)() % 28), static_cast<int>((*rng)() % 24),
            static_cast<int>((*rng)() % 60), static_cast<int>((*rng)() % 60)};
  c.slot = static_cast<uint32_t>(i % 4);
  c.number = "0" + std::to_string(30000000 + i);
  c.entg = i % 2 == 0;
  return c;
}

// A fresh incoming-call table of `n` records.
std::string MakeTable(const std::string& name, int n) {
  std::string path = g_dir + "/" + name + ".dbf";
  // Both files go, so that records or an index left under the same name cannot mix with the new
  // table.
  unlink(path.c_str());
  unlink((g_dir + "/" + name + ".mdx").c_str());
  nb::CIncomingCallList list;
  list.Open(path);
  // Seeding with the size makes a table of a given size hold the same calls in each run.
  std::mt19937 rng(static_cast<unsigned>(n));
  for (int i = 0; i < n; ++i) list.Add(RandomCall(&rng, i));
  return path;
}

// Runs a Python script with /usr/bin/python3; its last output line is a number.
double Python(const std::string& script, const std::string& args) {
  std::string path = g_dir + "/peer.py";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the interpreter starts.
  std::ofstream(path) << script;
  // The shell splits `args`, so one string can carry a path and several counts. Merging stderr
  // lets a traceback's last line reach the failure message.
  std::string cmd = "/usr/bin/python3 " + path + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  // Each line read replaces the one before, leaving the last one for atof or for the error text.
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out = buf;
  if (pclose(p) != 0) {
    std::printf("  python3-dbf failed: %s", out.c_str());
    return -1;
  }
  return std::atof(out.c_str());
}

// Goes in front of each script below. SPEC has the same four columns and widths (19, 1, 30, 1)
// that ShapelibAddRate creates.
const char kPyHeader[] =
    "import sys, time, dbf, random\n"
    "SPEC = 'DATUM C(19); SLOT N(1,0); NUMMER C(30); ENTG N(1,0)'\n";

// Records per second: open, append, close per record, after `pre` records.
const char kPyAdd[] =
    "path, pre, n = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
    "t = dbf.Table(path, SPEC, codepage='cp850'); t.open(dbf.READ_WRITE)\n"
    "for i in range(pre): t.append(('01/01/2004 00/00/00', 1, '0301234', 1))\n"
    "t.close()\n"
    "start = time.perf_counter()\n"
    "for i in range(n):\n"
    "    t = dbf.Table(path); t.open(dbf.READ_WRITE)\n"
    "    t.append(('%02d/03/2004 10/00/00' % (i % 28 + 1), i % 4, '0301234', 1))\n"
    "    t.close()\n"
    "print(n / (time.perf_counter() - start))\n";

// Records per second listed in the order of DATUM, from our own table.
const char kPyList[] =
    "path = sys.argv[1]\n"
    "start = time.perf_counter()\n"
    "t = dbf.Table(path); t.open(dbf.READ_ONLY)\n"
    "idx = t.create_index(lambda r: r.datum)\n"
    "n = 0\n"
    "for r in idx:\n"
    "    x = (r.datum, r.slot, r.nummer, r.entg); n += 1\n"
    "t.close()\n"
    "print(n / (time.perf_counter() - start))\n";

// Seconds for one delete and pack on a table of n records.
const char kPyDelete[] =
    "path, n = sys.argv[1], int(sys.argv[2])\n"
    "t = dbf.Table(path, SPEC, codepage='cp850'); t.open(dbf.READ_WRITE)\n"
    "for i in range(n): t.append(('01/01/2004 00/00/00', 1, '0301234', 1))\n"
    "t.close()\n"
    "start = time.perf_counter()\n"
    "t = dbf.Table(path); t.open(dbf.READ_WRITE)\n"
    "dbf.delete(t[n // 2]); t.pack(); t.close()\n"
    "print(time.perf_counter() - start)\n";

// The clock starts after Open, so the figure holds just the work of the Add calls and of making
// their records. The fixed seed gives the small and the large table the same calls, leaving table
// size as the difference between the two rates.
double OurAddRate(const std::string& path, int n) {
  nb::CIncomingCallList list;
  list.Open(path);
  std::mt19937 rng(99);
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    if (!list.Add(RandomCall(&rng, i))) {
      std::printf("  add failed\n");
      return -1;
    }
  }
  return n / Seconds(start);
}

// Fills the first `pre` records through one handle, untimed, then times `n` full cycles of open,
// append and close.
double ShapelibAddRate(int pre, int n) {
  std::string path = g_dir + "/shp.dbf";
  unlink(path.c_str());
  DBFHandle h = DBFCreate(path.c_str());
  if (!h) return -1;
  DBFAddField(h, "DATUM", FTString, 19, 0);
  DBFAddField(h, "SLOT", FTInteger, 1, 0);
  DBFAddField(h, "NUMMER", FTString, 30, 0);
  DBFAddField(h, "ENTG", FTInteger, 1, 0);
  for (int i = 0; i < pre; ++i) {
    DBFWriteStringAttribute(h, i, 0, "01/01/2004 00/00/00");
    DBFWriteIntegerAttribute(h, i, 1, 1);
    DBFWriteStringAttribute(h, i, 2, "0301234");
    DBFWriteIntegerAttribute(h, i, 3, 1);
  }
  DBFClose(h);
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    h = DBFOpen(path.c_str(), "rb+");
    if (!h) return -1;
    // Records count from 0, so the count is the index just past the end, and writing there
    // appends: with 1,000 records the new one is 1000. It is read once, because the first write
    // already raises the count.
    int rec = DBFGetRecordCount(h);
    DBFWriteStringAttribute(h, rec, 0, "03/04/2004 09/05/07");
    DBFWriteIntegerAttribute(h, rec, 1, i % 4);
    DBFWriteStringAttribute(h, rec, 2, "0301234567");
    DBFWriteIntegerAttribute(h, rec, 3, 1);
    // Closing writes the record and the header out; the next DBFOpen needs that to see the higher
    // count.
    DBFClose(h);
  }
  return n / Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  const char* tmp = std::getenv("TMPDIR");
  // An unset and an empty TMPDIR both fall back to /tmp.
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/nbbench-XXXXXX";
  // mkdtemp replaces the X's in place, so `templ` holds the real folder name afterwards.
  if (!mkdtemp(templ.data())) return 1;
  g_dir = templ;
  const int big = quick ? 20000 : 100000;
  const int adds = 3000;

  std::printf("Add: open, append, flush, close per record (incoming-call columns)\n");
  std::string small = MakeTable("small", 1000);
  std::string large = MakeTable("large", big);
  // These runs leave their records behind: after 3,000 successful adds each, the tables hold 4,000
  // and big + 3,000 records when List and Count open them.
  double ours_small = OurAddRate(small, adds);
  double ours_large = OurAddRate(large, adds);
  double shp = ShapelibAddRate(1000, adds);
  double py = Python(std::string(kPyHeader) + kPyAdd,
                     g_dir + "/py_add.dbf 1000 " + std::to_string(quick ? 200 : 1000));
  std::printf("  ours      %9.0f records/s on 1,000   %9.0f records/s on %d\n", ours_small,
              ours_large, big);
  std::printf("  shapelib  %9.0f records/s on 1,000\n", shp);
  std::printf("  python3-dbf %7.0f records/s on 1,000\n", py);
  // The slowdown is the small table's rate over the large one's: 9,000 against 6,000 records/s
  // prints 1.50, and the goal below allows up to 2.
  std::printf("  ratios: ours/python3-dbf %.1f, ours/shapelib %.2f, 1,000/%d slowdown %.2f\n",
              ours_small / py, ours_small / shp, big, ours_small / ours_large);
  Goal("Add >= 10x python3-dbf", ours_small >= 10 * py);
  Goal("Add >= 0.5x shapelib", ours_small >= 0.5 * shp);
  Goal("Add on the large table at most 2x slower", ours_large * 2 >= ours_small);

  std::printf("List: every record in key order, %d records\n", big);
  // Holds seconds at first, then records per second once the time has been printed; the ratio and
  // both goals use the rate.
  double list_s;
  {
    nb::CIncomingCallList list;
    list.Open(large);
    auto start = Clock::now();
    nb::CIncomingCall c;
    long n = 0;
    // A positive return means `c` was filled with a record; zero or less ends the walk.
    for (int32_t r = list.First(&c); r > 0; r = list.Next(&c)) ++n;
    list_s = Seconds(start);
    std::printf("  ours      %9.1f ms (%ld records, %.0f records/s)\n", list_s * 1000, n,
                n / list_s);
    list_s = n / list_s;
    std::printf("  (second listing, tail already merged: ");
    // Restarting the clock keeps the first walk out of this figure, which is printed but enters no
    // goal.
    start = Clock::now();
    for (int32_t r = list.First(&c); r > 0; r = list.Next(&c)) {
    }
    std::printf("%.1f ms)\n", Seconds(start) * 1000);
  }
  // The script reads the same file as the walk above, and its time includes opening the table and
  // building an index in memory.
  double py_list = Python(std::string(kPyHeader) + kPyList, large);
  std::printf("  python3-dbf %7.0f records/s\n", py_list);
  std::printf("  ratio ours/python3-dbf %.1f\n", list_s / py_list);
  Goal("List >= 10x python3-dbf", list_s >= 10 * py_list);
  // Dividing by the rate scales the time to `big` records, although the table has grown: 100,000
  // at 400,000 records/s gives 0.25 s. A quick run passes without this test, its table being
  // smaller.
  Goal("List of 100,000 <= 300 ms", quick || big / list_s <= 0.300);

  std::printf("Count\n");
  std::string tiny = MakeTable("tiny", 10);
  double worst = 0;
  for (const std::string& path : {tiny, small, large}) {
    nb::CIncomingCallList list;
    list.Open(path);
    const int reps = 2000;
    int32_t count = 0;
    auto start = Clock::now();
    for (int i = 0; i < reps; ++i) count = list.Count();
    double ms = Seconds(start) * 1000 / reps;
    // The goal is judged on the slowest of the three sizes, each a mean over 2,000 calls.
    worst = std::max(worst, ms);
    std::printf("  %6d records: %.4f ms\n", count, ms);
  }
  Goal("Count <= 0.2 ms at any size", worst <= 0.2);

  std::printf("Delete: one record deleted and the table packed\n");
  for (int n : {2000, 20000}) {
    std::string path = MakeTable("del" + std::to_string(n), n);
    nb::CIncomingCallList list;
    list.Open(path);
    const int reps = 20;
    auto start = Clock::now();
    // All 20 calls pass the same number, 1,000 or 10,000, to one open table, and `ms` is their
    // mean.
    for (int i = 0; i < reps; ++i) list.Delete(static_cast<uint32_t>(n / 2));
    double ms = Seconds(start) * 1000 / reps;
    std::printf("  ours on %6d records: %.2f ms\n", n, ms);
    // The peer runs at 2,000 records only, for a ratio without a goal; the time limit applies to
    // 20,000. Here the ratio is peer time over ours, so 500 ms against 5 ms prints 100.
    if (n == 2000) {
      double py_del = Python(std::string(kPyHeader) + kPyDelete, g_dir + "/py_del.dbf 2000");
      std::printf("  python3-dbf on 2,000 records: %.1f ms (ratio %.0f)\n", py_del * 1000,
                  py_del * 1000 / ms);
    } else {
      Goal("Delete on 20,000 <= 20 ms", ms <= 20);
    }
  }
  // The quotes keep a folder name with spaces in one piece.
  std::string cleanup = "rm -rf '" + g_dir + "'";
  if (std::system(cleanup.c_str()) != 0) return 1;
  std::printf("%s\n", g_failures == 0 ? "all goals met" : "some goals NOT met");
  return g_failures == 0 ? 0 : 1;
}
