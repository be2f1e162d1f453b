import javax.swing.SwingUtilities;

/**
 * The configurator's {@link konfig.Device} over the library class NbCapi. It
 * lives in the unnamed package because NbCapi does (its native names are
 * Java_NbCapi_*), and a named package cannot import the unnamed one.
 */
final class NbCapiDevice implements konfig.Device {
  private final NbCapi nb = new NbCapi();

  /** The library blocks for seconds; on the event dispatch thread that would freeze the window. */
  private NbCapi nb() {
    if (SwingUtilities.isEventDispatchThread()) {
      throw new IllegalStateException("NbCapi called on the event dispatch thread");
    }
    return nb;
  }

  @Override
  public void presentMessagesWith(MessagePresenter presenter) {
    NbCapi.setPresenter(presenter::show);
  }

  @Override
  public int InitPort(int model, int spare) {
    return nb().InitPort(model, spare);
  }

  @Override
  public int Exit() {
    return nb().Exit();
  }

  @Override
  public int SaveAllSettings() {
    return nb().SaveAllSettings();
  }

  @Override
  public int SetAnzahlNebenstellen(int count, int spare) {
    return nb().SetAnzahlNebenstellen(count, spare);
  }

  @Override
  public int SchreibeLog(String text) {
    return nb().SchreibeLog(text);
  }

  @Override
  public int GetAlleMsn(String[] msns) {
    return nb().GetAlleMsn(msns);
  }

  @Override
  public int SetAlleMsn(String[] msns) {
    return nb().SetAlleMsn(msns);
  }

  @Override
  public int GetMsns(String[] cells) {
    return nb().GetMsns(cells);
  }

  @Override
  public int SetMsns(String[] cells) {
    return nb().SetMsns(cells);
  }

  @Override
  public int GetAnschlussBezeichnung(String[] names) {
    return nb().GetAnschlussBezeichnung(names);
  }

  @Override
  public int SetAnschlussBezeichnung(String[] names) {
    return nb().SetAnschlussBezeichnung(names);
  }

  @Override
  public int GetEndGeraeteTyp(int[] types, int[] typesN) {
    return nb().GetEndGeraeteTyp(types, typesN);
  }

  @Override
  public int SetEndGeraeteTyp(int[] types, int[] typesN) {
    return nb().SetEndGeraeteTyp(types, typesN);
  }

  @Override
  public int GetAmtsHolung(boolean[] on) {
    return nb().GetAmtsHolung(on);
  }

  @Override
  public int SetAmtsHolung(boolean[] on) {
    return nb().SetAmtsHolung(on);
  }

  @Override
  public int GetCallWaitingProtection(boolean[] on) {
    return nb().GetCallWaitingProtection(on);
  }

  @Override
  public int SetCallWaitingProtection(boolean[] on) {
    return nb().SetCallWaitingProtection(on);
  }

  @Override
  public int GetAnrufBeantworter() {
    return nb().GetAnrufBeantworter();
  }

  @Override
  public int SetAnrufBeantworter(boolean[] ab) {
    return nb().SetAnrufBeantworter(ab);
  }

  @Override
  public int GetAnrufBeantworterRundruf(boolean[] ab, boolean[] rr) {
    return nb().GetAnrufBeantworterRundruf(ab, rr);
  }

  @Override
  public int SetAnrufBeantworterRundruf(boolean[] ab, boolean[] rr) {
    return nb().SetAnrufBeantworterRundruf(ab, rr);
  }

  @Override
  public int GetClipClir(boolean[] clip, boolean[] clir, boolean[] colp, boolean[] colr) {
    return nb().GetClipClir(clip, clir, colp, colr);
  }

  @Override
  public int SetClipClir(boolean[] clip, boolean[] clir, boolean[] colp, boolean[] colr) {
    return nb().SetClipClir(clip, clir, colp, colr);
  }

  @Override
  public int GetInterneRufUmleitung(String[] numbers, int[] types) {
    return nb().GetInterneRufUmleitung(numbers, types);
  }

  @Override
  public int SetInterneRufUmleitung(String[] numbers, int[] types) {
    return nb().SetInterneRufUmleitung(numbers, types);
  }

  @Override
  public int GetKurzwahlen(String[] numbers, String[] names) {
    return nb().GetKurzwahlen(numbers, names);
  }

  @Override
  public int SetKurzwahlen(String[] numbers, String[] names) {
    return nb().SetKurzwahlen(numbers, names);
  }

  @Override
  public int GetRingLock(String[] periods) {
    return nb().GetRingLock(periods);
  }

  @Override
  public int SetRingLock(String[] periods) {
    return nb().SetRingLock(periods);
  }

  @Override
  public int GetMisc(int[] a, int[] b, int[] c, boolean[] d, boolean[] e) {
    return nb().GetMisc(a, b, c, d, e);
  }

  @Override
  public int SetMisc(int[] a, int[] b, int[] c, boolean[] d, boolean[] e) {
    return nb().SetMisc(a, b, c, d, e);
  }

  @Override
  public int GetStatistikDaten(int[] values) {
    return nb().GetStatistikDaten(values);
  }

  @Override
  public int GetExterneRufUmleitung(String[] msns, String[] targets, int[] types) {
    return nb().GetExterneRufUmleitung(msns, targets, types);
  }

  @Override
  public int SetExterneRufUmleitung(String[] msns, String[] targets, int[] types) {
    return nb().SetExterneRufUmleitung(msns, targets, types);
  }

  @Override
  public int StartMsnErmittlung() {
    return nb().StartMsnErmittlung();
  }

  @Override
  public int BeendeMsnErmittlung() {
    return nb().BeendeMsnErmittlung();
  }

  @Override
  public int GetAnzahlAnrufer() {
    return nb().GetAnzahlAnrufer();
  }

  @Override
  public int GetAnruferListe(int[] slots, int[] unused2, String[] times, int[] unused4, String[] numbers) {
    return nb().GetAnruferListe(slots, unused2, times, unused4, numbers);
  }

  @Override
  public int GetAnruferListeNr(int[] slots, String[] times, String[] numbers, int[] records) {
    return nb().GetAnruferListeNr(slots, times, numbers, records);
  }

  @Override
  public int LoescheAnruferDaten(int from, int to) {
    return nb().LoescheAnruferDaten(from, to);
  }

  @Override
  public int GetAnzahlVerbindungsdaten() {
    return nb().GetAnzahlVerbindungsdaten();
  }

  @Override
  public int GetVerbindungsdaten(int[] slots, int[] units, String[] times, String[] durations, String[] numbers) {
    return nb().GetVerbindungsdaten(slots, units, times, durations, numbers);
  }

  @Override
  public int GetVerbindungsdatenNr(int[] slots, int[] units, String[] times, String[] durations, String[] numbers, int[] records) {
    return nb().GetVerbindungsdatenNr(slots, units, times, durations, numbers, records);
  }

  @Override
  public int LoescheVerbindungsDaten(int from, int to) {
    return nb().LoescheVerbindungsDaten(from, to);
  }

  @Override
  public int IdentUpdateDatei(String path, String[] info) {
    return nb().IdentUpdateDatei(path, info);
  }

  @Override
  public int Update(String path, int flags) {
    return nb().Update(path, flags);
  }

  @Override
  public int SpeichereNbString(boolean user, String section, String name, String value) {
    return nb().SpeichereNbString(user, section, name, value);
  }

  @Override
  public int SpeichereNbInt(boolean user, String section, String name, int value) {
    return nb().SpeichereNbInt(user, section, name, value);
  }

  @Override
  public int LeseNbInt(boolean user, String section, String name) {
    return nb().LeseNbInt(user, section, name);
  }

  @Override
  public int LeseNbString(boolean user, String section, String name, String value) {
    return nb().LeseNbString(user, section, name, value);
  }

  @Override
  public int WerksEinstellungen() {
    return nb().WerksEinstellungen();
  }

  @Override
  public int AddrOpen(String path) {
    return nb().AddrOpen(path);
  }

  @Override
  public int AddrGetNameTelefon(int max, String[] out) {
    return nb().AddrGetNameTelefon(max, out);
  }

  @Override
  public int AddrAddNameTelefon(String name, String number) {
    return nb().AddrAddNameTelefon(name, number);
  }

  @Override
  public int AddrSetNameTelefon(String oldName, String name, String number) {
    return nb().AddrSetNameTelefon(oldName, name, number);
  }

  @Override
  public int AddrDelNameTelefon(String name) {
    return nb().AddrDelNameTelefon(name);
  }

  @Override
  public int AddrFindName(String number, String[] name) {
    return nb().AddrFindName(number, name);
  }

  @Override
  public int AddrImport(String path, String format, int[] counts, String[] duplicates) {
    return nb().AddrImport(path, format, counts, duplicates);
  }

  @Override
  public int AddrExport(String path, String format) {
    return nb().AddrExport(path, format);
  }

  @Override
  public int GetComPorts(int[] numbers, String[] devices, String[] byIds, int[] flags, String[] groups) {
    return nb().GetComPorts(numbers, devices, byIds, flags, groups);
  }

  @Override
  public int InitPortCom(int model, int comPort) {
    return nb().InitPortCom(model, comPort);
  }

  @Override
  public int GetExternSperre(String[] zoneNames, String[] prefixNames, String[] prefixes, int[] barred, int[] unused5) {
    return nb().GetExternSperre(zoneNames, prefixNames, prefixes, barred, unused5);
  }

  @Override
  public int SetExternSperre(String[] zoneNames, String[] prefixNames, String[] prefixes, int[] barred, int[] unused5) {
    return nb().SetExternSperre(zoneNames, prefixNames, prefixes, barred, unused5);
  }

  @Override
  public int Ident(String[] fields) {
    return nb().Ident(fields);
  }

  @Override
  public int Waehle(int extension, int spare, String number) {
    return nb().Waehle(extension, spare, number);
  }

  @Override
  public int Auflegen(int extension, int spare) {
    return nb().Auflegen(extension, spare);
  }
}
