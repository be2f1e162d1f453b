package konfig;

import java.util.List;

/** Every page of the window, in the order of the list on the left. */
final class Pages {
  private Pages() {}

  // A new page is its class and one line here.
  static List<Page> all(Context ctx) {
    return List.of(
        new SystemPage(ctx),
        new ExtensionsPage(ctx),
        new DiversionsPage(ctx),
        new SpeedDialPage(ctx),
        new QuietTimePage(ctx),
        new ChargesPage(ctx),
        new CallsPage(ctx),
        new ConnectionsPage(ctx),
        new PhoneBookPage(ctx),
        new RestrictionsPage(ctx));
  }
}
