import java.awt.GraphicsEnvironment;
import javax.swing.JOptionPane;
import javax.swing.SwingUtilities;

/**
 * The configurator's view of the telephone system: every method is implemented
 * natively by libNbCapi.so.
 *
 * <p>Results are 32-bit integers: 0 or a count for success, negative for failure.
 * -8 means that an exception was caught at the entry point. No argument can
 * crash the JVM, and no Java exception is left pending.
 *
 * <p>Before {@link #InitPort} (or after {@link #Exit}) the configuration,
 * diversion, identification, dialling, update and factory reset methods give
 * -6. The others have results of their own for that:
 * <ul>
 *   <li>{@link #Exit} and {@link #SaveAllSettings}: -1;
 *   <li>the call lists: GetAnzahlAnrufer, GetAnruferListe and
 *       GetAnzahlVerbindungsdaten -1, GetVerbindungsdaten -2,
 *       LoescheAnruferDaten and LoescheVerbindungsDaten -2 (-1 for from &gt; to);
 *   <li>GetExternSperre and SetExternSperre: -1;
 *   <li>the address book needs no InitPort: {@link #AddrOpen} opens it, and
 *       until then AddrGetNameTelefon and AddrAddNameTelefon give -1;
 *   <li>the value store methods ({@code SpeichereNb*}, {@code LeseNb*}) give -6
 *       only before the first {@link #InitPort}: the registry store outlives
 *       {@link #Exit};
 *   <li>SetAnzahlNebenstellen and SchreibeLog work at any time.
 * </ul>
 *
 * <p>When the device does not answer or refuses, GetKurzwahlen (arrays left
 * as they were), SetInterneRufUmleitung and WerksEinstellungen (which resets
 * the PC's data all the same) give -1. Exit, and a second InitPort,
 * end an MSN detection still running as BeendeMsnErmittlung does. A second
 * StartMsnErmittlung during a detection queries again and keeps the
 * diversions saved by the first, which BeendeMsnErmittlung restores; the
 * detection goes on even when that second start fails.
 *
 * <p>Bad arguments give -4 and change nothing, neither on the device nor in the
 * store: a {@code null} array, or an array shorter than the values the method
 * writes or reads (N is the number of extensions, 2 or 4):
 * <ul>
 *   <li>output arrays: GetAlleMsn 10; GetAnschlussBezeichnung, GetAmtsHolung,
 *       GetCallWaitingProtection, GetAnrufBeantworterRundruf, GetClipClir,
 *       GetInterneRufUmleitung, GetRingLock and the two boolean arrays of GetMisc N;
 *       GetMsns 3N; GetKurzwahlen 40 each; GetStatistikDaten 13N;
 *       GetExterneRufUmleitung 10 each; Ident 6;
 *   <li>input arrays that need every element: SetAmtsHolung,
 *       SetCallWaitingProtection, SetClipClir, SetRingLock and SetMisc N each;
 *   <li>input arrays whose missing elements count as empty, false or 0 (SetAlleMsn,
 *       SetMsns, SetAnschlussBezeichnung, SetAnrufBeantworter,
 *       SetAnrufBeantworterRundruf, SetInterneRufUmleitung, SetKurzwahlen,
 *       SetExterneRufUmleitung) may be shorter, but not {@code null};
 *   <li>Waehle with a {@code null} number; a number over 30 characters is
 *       refused by the library with -4 as well (nothing is dialled).
 * </ul>
 * GetEndGeraeteTyp and SetEndGeraeteTyp keep their own codes: -2 / -1 when the
 * first / second output array is {@code null} or shorter than N, and -1 / -2
 * for an empty (or {@code null}) first / second input array. A {@code null}
 * string counts as an empty one; arrays longer than needed are read only as far
 * as needed. GetMsns gives -2 while MSN detection runs.
 *
 * <p>Entry points are meant to be called by one Java thread at a time.
 */
public class NbCapi {
  static {
    loadLibrary();
  }

  /**
   * Loads libNbCapi.so from java.library.path, or else from where it is
   * installed beside this class's archive: the archive's own folder, the
   * JNI folder of its installation (share/java/x.jar or share/nbcapi/x.jar
   * -> lib/MULTIARCH/jni/ or lib/jni/) and the build tree's nbcapi/jni folder.
   */
  private static void loadLibrary() {
    try {
      System.loadLibrary("NbCapi");
      return;
    } catch (UnsatisfiedLinkError notOnPath) {
      java.io.File dir;
      try {
        dir = new java.io.File(
            NbCapi.class.getProtectionDomain().getCodeSource().getLocation().toURI())
            .getParentFile();
      } catch (Exception e) {
        throw notOnPath;
      }
      java.util.List<java.io.File> candidates = new java.util.ArrayList<>();
      candidates.add(new java.io.File(dir, "libNbCapi.so"));
      java.io.File lib = new java.io.File(dir, "../../lib");
      java.io.File[] multiarch = lib.listFiles(java.io.File::isDirectory);
      if (multiarch != null) {
        java.util.Arrays.sort(multiarch);
        for (java.io.File arch : multiarch) {
          candidates.add(new java.io.File(arch, "jni/libNbCapi.so"));
        }
      }
      candidates.add(new java.io.File(lib, "jni/libNbCapi.so"));
      candidates.add(new java.io.File(dir, "../nbcapi/jni/libNbCapi.so"));
      for (java.io.File candidate : candidates) {
        if (candidate.isFile()) {
          System.load(candidate.getAbsolutePath());
          return;
        }
      }
      throw notOnPath;
    }
  }

  // Lifecycle and small calls.
  public native int InitPort(int model, int spare);
  public native int Exit();
  public native int SaveAllSettings();
  public native int SetAnzahlNebenstellen(int count, int spare);
  public native int SchreibeLog(String text);

  // Configuration.
  public native int GetAlleMsn(String[] msns);
  public native int SetAlleMsn(String[] msns);
  public native int GetMsns(String[] cells);
  public native int SetMsns(String[] cells);
  public native int GetAnschlussBezeichnung(String[] names);
  public native int SetAnschlussBezeichnung(String[] names);
  public native int GetEndGeraeteTyp(int[] types, int[] typesN);
  public native int SetEndGeraeteTyp(int[] types, int[] typesN);
  public native int GetAmtsHolung(boolean[] on);
  public native int SetAmtsHolung(boolean[] on);
  public native int GetCallWaitingProtection(boolean[] on);
  public native int SetCallWaitingProtection(boolean[] on);
  public native int GetAnrufBeantworter();
  public native int SetAnrufBeantworter(boolean[] ab);
  public native int GetAnrufBeantworterRundruf(boolean[] ab, boolean[] rr);
  public native int SetAnrufBeantworterRundruf(boolean[] ab, boolean[] rr);
  public native int GetClipClir(boolean[] clip, boolean[] clir, boolean[] colp, boolean[] colr);
  public native int SetClipClir(boolean[] clip, boolean[] clir, boolean[] colp, boolean[] colr);
  public native int GetInterneRufUmleitung(String[] numbers, int[] types);
  public native int SetInterneRufUmleitung(String[] numbers, int[] types);
  public native int GetKurzwahlen(String[] numbers, String[] names);
  public native int SetKurzwahlen(String[] numbers, String[] names);
  // GetRingLock: one "HH:MM+HH:MM" per extension: start, '+' on or '-' off,
  // end. SetRingLock takes the times and switches every ring lock on.
  public native int GetRingLock(String[] periods);
  public native int SetRingLock(String[] periods);
  public native int GetMisc(int[] a, int[] b, int[] c, boolean[] d, boolean[] e);
  public native int SetMisc(int[] a, int[] b, int[] c, boolean[] d, boolean[] e);
  public native int GetStatistikDaten(int[] values);

  // External diversions and MSN detection.
  public native int GetExterneRufUmleitung(String[] msns, String[] targets, int[] types);
  public native int SetExterneRufUmleitung(String[] msns, String[] targets, int[] types);
  public native int StartMsnErmittlung();
  public native int BeendeMsnErmittlung();

  // Call lists. GetAnruferListe: -4 for a null slots, times or numbers array
  // or a times or numbers array shorter than the slots array; the second and
  // fourth arrays are not touched. GetAnruferListeNr: the same, with each
  // row's record number in `records` (needed, as long as the slots array):
  // the number the deletions take (the lists come in date order, not record
  // order).
  // GetVerbindungsdaten: -4 for a null or empty slots array, any other null
  // array, or arrays shorter than the records to deliver (min of slots[0] and
  // the count); nothing is written then. GetVerbindungsdatenNr: the same, with
  // the record numbers in `records` (also needed, and as long).
  public native int GetAnzahlAnrufer();
  public native int GetAnruferListe(
      int[] slots, int[] unused2, String[] times, int[] unused4, String[] numbers);
  public native int GetAnruferListeNr(
      int[] slots, String[] times, String[] numbers, int[] records);
  public native int LoescheAnruferDaten(int from, int to);
  public native int GetAnzahlVerbindungsdaten();
  public native int GetVerbindungsdaten(
      int[] slots, int[] units, String[] times, String[] durations, String[] numbers);
  public native int GetVerbindungsdatenNr(
      int[] slots, int[] units, String[] times, String[] durations, String[] numbers, int[] records);
  public native int LoescheVerbindungsDaten(int from, int to);

  // Updates. A null path counts as an empty one. IdentUpdateDatei gives -7
  // (not -4, which means "not a valid update file") for an info array that is
  // null or shorter than 5, and -6 before InitPort. Update gives -6 before
  // InitPort, and -2 for a music-on-hold file that cannot be read or holds no
  // sound (not a wave file, no samples, a damaged file the user chose not to
  // load): nothing is sent then, not even a block of silence.
  public native int IdentUpdateDatei(String path, String[] info);
  public native int Update(String path, int flags);

  // Value store and factory reset.
  public native int SpeichereNbString(boolean user, String section, String name, String value);
  public native int SpeichereNbInt(boolean user, String section, String name, int value);
  public native int LeseNbInt(boolean user, String section, String name);
  public native int LeseNbString(boolean user, String section, String name, String value);
  public native int WerksEinstellungen();

  // Address book. Null strings count as empty ones. AddrGetNameTelefon gives
  // -4 for an array shorter than 2 * (max + 1) elements (or null), nothing
  // written; AddrOpen(null) fails with -1. AddrAddNameTelefon gives 1 when
  // the name exists: a live contact of that name stays as it is, a deleted
  // one (marked by another dBASE program, or left by a failed pack) is
  // revived with the new number. AddrSetNameTelefon renames a contact and
  // sets its number (0, also when a deleted record held the new name: it is
  // revived with the contact, whose own record goes; 1 the new name is taken
  // by a live contact; 4 no live contact of the old name; -3 an empty name,
  // -4 an empty number); AddrDelNameTelefon removes one (0; 4 no such live
  // contact; -3 an empty name); both -1 / -2 / 3 as AddrAddNameTelefon.
  public native int AddrOpen(String path);
  public native int AddrGetNameTelefon(int max, String[] out);
  public native int AddrAddNameTelefon(String name, String number);
  public native int AddrSetNameTelefon(String oldName, String name, String number);
  public native int AddrDelNameTelefon(String name);

  // Phone book files and caller names. AddrFindName puts the display name of
  // the contact whose telephone, mobile or fax number is `number` into
  // name[0] (digits compared, "+49 30 1" matching "0301" in the own country):
  // 0 found, 1 none, -3 an empty number, -4 a null or empty array.
  // AddrImport reads a CSV (header Name,Number) or vCard file into the book;
  // format "csv", "vcard", or null / "" for the file's extension: 0 done, -3
  // the file cannot be read, -4 an unknown format or counts shorter than 4,
  // -5 no phone book of that format, -7 the table refused an entry. counts
  // receives {added, names cut to 40 characters, skipped (no name, no number
  // or a number over 64 characters), duplicates}; duplicates (may be null)
  // four texts per duplicate as far as it holds them: name, number not
  // imported, number kept, "book" (the name was in the book) or "file" (it
  // came earlier in the file). Duplicates are not imported: the book keeps
  // its entry. AddrExport writes every name with its number in that format
  // (vCard 3.0): the number written, -3 the file cannot be written, -4 an
  // unknown format. All three give -1 before AddrOpen and -2 when it failed.
  public native int AddrFindName(String number, String[] name);
  public native int AddrImport(String path, String format, int[] counts, String[] duplicates);
  public native int AddrExport(String path, String format);

  // COM ports; these need no InitPort. GetComPorts lists every COM number
  // that stands for a device (numbered as Windows numbers them: UARTs with
  // hardware COM1-4, USB adapters the free numbers they keep) or that the
  // user mapped: the count; per port its number, device path, adapter name
  // in /dev/serial/by-id ("" for a UART), flags (COM_* below) and, when the
  // user may not open it, the group to join ("" when none helps). -4 when
  // any array is null or shorter than 8. SetComPortMapping makes COMn (1 to
  // 9) stand for `device`, or removes the user's mapping for a null or empty
  // one: 0; -1 the hive refused; -2 there was no mapping to remove; -4 a
  // number outside 1 to 9. InitPortCom is InitPort on exactly COM comPort
  // (1 to 9: no CAPI, no search, no question): 0 connected, 48 the device
  // there does not answer, otherwise the COM open's result (1 cannot be
  // opened: missing, refused, held); comPort 0 is InitPort; -4 outside 0 to 9.
  static final int COM_USER_MAPPED = 1;
  static final int COM_PRESENT = 2;
  static final int COM_MAY_OPEN = 4;
  static final int COM_HELD = 8;
  public native int GetComPorts(
      int[] numbers, String[] devices, String[] byIds, int[] flags, String[] groups);
  public native int SetComPortMapping(int comPort, String device);
  public native int InitPortCom(int model, int comPort);

  // External restrictions. -4 when zoneNames holds fewer than 10 elements,
  // prefixNames or prefixes fewer than 100, or barred fewer than 10 per
  // extension (or any of them is null); unused5 may be null.
  // GetExternSperre: 0 read (or no source file and no setting naming one,
  // arrays untouched); -1 before InitPort, or the file named is missing; -2
  // it cannot be read. SetExternSperre: 3 to 20 the seconds waited for the
  // update (20: it was still running); 0 the source file could not be
  // written; -1 before InitPort; -3 the table was compiled and handed to the
  // update procedure, and the update ended without success (the source file
  // and the settings are written all the same); -1, -2, -10, -12, -13, -14
  // the source did not compile (the negated compiler result: nothing sent,
  // settings unchanged).
  public native int GetExternSperre(
      String[] zoneNames, String[] prefixNames, String[] prefixes, int[] barred, int[] unused5);
  public native int SetExternSperre(
      String[] zoneNames, String[] prefixNames, String[] prefixes, int[] barred, int[] unused5);

  // Identification and dialling.
  public native int Ident(String[] fields);
  public native int Waehle(int extension, int spare, String number);
  public native int Auflegen(int extension, int spare);

  // Message boxes: the library calls this for every message it shows.
  // Flags and answers keep the Windows values.
  static final int MB_YESNO = 0x4;
  static final int MB_ICONSTOP = 0x10;
  static final int MB_ICONQUESTION = 0x20;
  static final int MB_ICONEXCLAMATION = 0x30;
  static final int IDOK = 1;
  static final int IDYES = 6;
  static final int IDNO = 7;

  private static int answersGiven = 0;
  // Threads other than the event dispatch thread hand their dialogs over one
  // at a time. The event dispatch thread never takes this lock: it may be
  // serving the library's messages while another thread holds it and waits
  // for that very thread in invokeAndWait.
  private static final Object handOver = new Object();

  /** Shows one message of the library; returns IDOK, IDYES or IDNO. */
  interface Presenter {
    int show(String caption, String text, int flags);
  }

  private static volatile Presenter presenter;

  /** A program with windows of its own shows the library's messages itself (null: the default). */
  static void setPresenter(Presenter p) {
    presenter = p;
  }

  /**
   * Shows a message and returns the answer code (IDOK, IDYES or IDNO): through
   * the presenter when one is set; else with a display a modal dialog (on the
   * event dispatch thread); without one, the text goes to standard error and a
   * question is answered from NBCAPI_ANSWER ("yes", "no", or a comma-separated
   * sequence, one answer per question, the last repeating; default "no").
   */
  static int showMessage(String caption, String text, int flags) {
    Presenter p = presenter;
    if (p != null) return p.show(caption, text, flags);
    return showDefault(caption, text, flags);
  }

  private static int showDefault(String caption, String text, int flags) {
    boolean question = (flags & 0xF) == MB_YESNO;
    if (!GraphicsEnvironment.isHeadless() && System.getenv("NBCAPI_ANSWER") == null) {
      int type;
      switch (flags & 0xF0) {
        case MB_ICONSTOP: type = JOptionPane.ERROR_MESSAGE; break;
        case MB_ICONQUESTION: type = JOptionPane.QUESTION_MESSAGE; break;
        case MB_ICONEXCLAMATION: type = JOptionPane.WARNING_MESSAGE; break;
        default: type = JOptionPane.INFORMATION_MESSAGE;
      }
      int[] answer = {IDOK};
      Runnable show = () -> {
        if (question) {
          int r = JOptionPane.showConfirmDialog(null, text, caption, JOptionPane.YES_NO_OPTION, type);
          answer[0] = r == JOptionPane.YES_OPTION ? IDYES : IDNO;
        } else {
          JOptionPane.showMessageDialog(null, text, caption, type);
        }
      };
      // Swing components belong to the event dispatch thread; the library calls from its own.
      if (SwingUtilities.isEventDispatchThread()) {
        show.run();
      } else {
        try {
          synchronized (handOver) {
            SwingUtilities.invokeAndWait(show);
          }
        } catch (InterruptedException e) {
          Thread.currentThread().interrupt();
          return question ? IDNO : IDOK;
        } catch (java.lang.reflect.InvocationTargetException e) {
          return question ? IDNO : IDOK;
        }
      }
      return answer[0];
    }
    System.err.println(caption + ": " + text);
    if (!question) return IDOK;
    return scriptedAnswer(System.getenv("NBCAPI_ANSWER"), nextAnswerIndex());
  }

  private static synchronized int nextAnswerIndex() {
    return answersGiven++;
  }

  /** The n-th answer (from 0) of an answer sequence such as "yes,no". */
  static int scriptedAnswer(String sequence, int n) {
    if (sequence == null || sequence.trim().isEmpty()) return IDNO;
    String[] answers = sequence.split(",");
    String a = answers[Math.min(n, answers.length - 1)].trim();
    return a.equalsIgnoreCase("yes") ? IDYES : IDNO;
  }
}
