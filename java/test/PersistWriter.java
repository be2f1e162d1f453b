/**
 * A helper JVM of PersistTest: runs one whole InitPort ... Exit against the
 * simulator on COM1, changing settings on the way, and prints one line
 * "NAME RESULT" per call.
 */
public final class PersistWriter {
  private PersistWriter() {}

  public static void main(String[] args) throws Exception {
    NbCapi nb = new NbCapi();
    try (Sim sim = new Sim(1)) {
      long start = System.nanoTime();
      System.out.println("InitPort " + nb.InitPort(2, 0));
      System.out.println("SetAnzahlNebenstellen " + nb.SetAnzahlNebenstellen(4, 0));
      System.out.println("SetAlleMsn " + nb.SetAlleMsn(new String[] {"0301111", "0302222", "0303333"}));
      System.out.println("SetAnschlussBezeichnung "
          + nb.SetAnschlussBezeichnung(new String[] {"Küche", "Flur \uD83D\uDCDE", "Büro", "Keller"}));
      System.out.println("SetEndGeraeteTyp "
          + nb.SetEndGeraeteTyp(new int[] {1, 2, 3, 4}, new int[] {4, 3, 2, 1}));
      System.out.println("SpeichereNbString " + nb.SpeichereNbString(true, "Java", "Theme", "dunkel"));
      System.out.println("Exit " + nb.Exit());
      System.out.println("saves " + sim.counter("saves"));
      System.out.println("ms " + (System.nanoTime() - start) / 1_000_000);
    }
  }
}
