package konfig;

/** The library's common results in plain words. */
public final class Results {
  private Results() {}

  /** The meaning shared by most entry points: -1 no answer, -4 bad input, -6, -8. */
  public static String describe(int rc) {
    String key;
    switch (rc) {
      case -1: key = "result.noAnswer"; break;
      case -3: key = "result.capiSend"; break;
      case -4: key = "result.badInput"; break;
      case -6: key = "result.notInitialised"; break;
      case -8: key = "result.exception"; break;
      default: key = "result.other";
    }
    return Texts.format(key, rc);
  }

  /** The result of connecting (InitPort). */
  public static String connect(int rc) {
    switch (rc) {
      case 0: return Texts.get("connect.result.ok");
      case 1:
      case 2: return Texts.format("connect.result.capi", rc);
      case 48: return Texts.get("connect.result.none");
      case 255: return Texts.get("connect.result.declined");
      default: return Texts.format("connect.result.other", rc);
    }
  }

  /**
   * A failure of SetExternSperre: 0 the source file was not written, -3 the
   * update into the device failed, the negated compiler results (-1 also
   * for no library), else the common meanings.
   */
  public static String restrictions(int rc) {
    switch (rc) {
      case 0: case -1: case -2: case -3: case -10: case -12: case -13: case -14:
        return Texts.format("restrictions.result." + rc, rc);
      default: return describe(rc);
    }
  }

  /** The result of connecting on COM `port` (InitPortCom); `state`: the port's state as listed. */
  public static String connectPort(int rc, int port, String state) {
    switch (rc) {
      case 0: return Texts.get("connect.result.ok");
      case 48: return Texts.format("connect.result.portSilent", port);
      case 1: return Texts.format("connect.result.portClosed", port, state);
      default: return Texts.format("connect.result.portOther", port, rc);
    }
  }
}
